// The level's spatial tree: one frame's frustum walk over a level of 500 and
// 5,000 scenery objects, with the submission of the visible leaves to the
// renderer's root block (the work the race update does every frame), and the
// walk alone. The camera is the chase camera's main view over a level of
// 1,000 x 1,000 units, looking along y or along x; "whole level" looks down
// from high above with a far plane that takes everything in. Beside it, the nearest-piece search of a
// car driving round a ring of 180 pieces with its hint kept between frames.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../BenchRenderer.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "race/LevelBranch.h"
#include "race/Spline.h"
#include "render/Camera.h"
#include "render/Material.h"
#include "render/RenderBlock.h"
#include "render/RenderNode.h"
#include "scene/GameObject.h"

namespace
{
// One triangle under a material.
class BenchMesh : public IPRenderNode
{
public:
    explicit BenchMesh(CPMaterial* material) : m_material(material) {}
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "BenchMesh"; }
    int32_t GetVertexCount() override { return 3; }
    int32_t GetIndexCount() override { return 3; }
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool) override
    {
        for (int i = 0; i < 3; ++i) {
            vertices[i] = CPVertex();
            indices[i] = uint16_t(base + i);
        }
    }
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    CPSmartPtr<CPMaterial> m_material;
};

float Random(float lo, float hi) { return lo + (hi - lo) * float(Rand()) / 32767.0f; }

class TrackScene : public BenchRenderer
{
public:
    bool Make(int count)
    {
        GetMessageLog()->SetEchoToStderr(false);
        if (!Start(640, 480))
            return false;
        distance = 200;
        for (int i = 0; i < 8; ++i)
            m_materialList.push_back(std::make_unique<CPMaterial>(10 + i, nullptr, nullptr));
        SeedRand(1);
        std::vector<CPGameObject*> objects;
        for (int i = 0; i < count; ++i) {
            auto object = std::make_unique<CPGameObject>("scenery");
            Dress(*object);
            const bool isStatic = Rand() % 5 != 0;
            if (isStatic && i % 3 == 0) {
                auto* far = new CPGameObject("far");
                Dress(*far);
                object->AddLinkedObject(far, 60);
            }
            object->SetPosition(VECTOR3(Random(-500, 500), Random(-500, 500), Random(0, 10)));
            object->SetStatic(isStatic ? 1 : 0);
            object->UpdateTransform();
            objects.push_back(object.get());
            m_objects.push_back(std::move(object));
        }
        m_root.AddObject(objects);
        m_root.Split(0);
        return true;
    }
    ~TrackScene()
    {
        if (m_render)
            m_render->GetRootBlock()->Reset();
        m_root.AddObject({});
        m_objects.clear();
        Stop();
        m_materialList.clear();
    }
    // The chase camera's main view: a few units up behind a car on the
    // level's edge, looking along y (across the x slabs the split makes when
    // the materials are mixed evenly) or along x, far plane at the setting
    // distance; or the whole level from high above.
    enum View { AlongY, AlongX, WholeLevel };
    static CPPerspectiveCamera Camera(View view)
    {
        CPPerspectiveCamera camera;
        if (view == AlongY)
            camera.SetLookAt(VECTOR3(0, -450, 4), VECTOR3(0, -440, 2), VECTOR3(0, 0, 1));
        else if (view == AlongX)
            camera.SetLookAt(VECTOR3(-450, 0, 4), VECTOR3(-440, 0, 2), VECTOR3(0, 0, 1));
        else
            camera.SetLookAt(VECTOR3(0, -1, 1500), VECTOR3(0, 0, 0), VECTOR3(0, 0, 1));
        camera.SetFieldOfView(ToRadian(60.0f));
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(view == WholeLevel ? 3000.0f : float(distance));
        camera.BuildFrustum();
        return camera;
    }

    CPLevelBranch m_root;

private:
    void Dress(CPGameObject& object)
    {
        object.SetKind(kRenderNodeMesh);
        object.SetRenderNode(new BenchMesh(m_materialList[size_t(Rand()) % m_materialList.size()].get()));
        const VECTOR3 half(Random(2, 8), Random(2, 8), Random(2, 8));
        object.SetObjectBox(CPBoundingBox(VECTOR3(0, 0, 0), half));
        object.AddPartBox(CPBoundingBox(VECTOR3(0, 0, 0), half));
    }

    std::vector<std::unique_ptr<CPMaterial>> m_materialList;
    std::vector<std::unique_ptr<CPGameObject>> m_objects;
};

void Walk(benchmark::State& state, TrackScene::View view, bool submit)
{
    TrackScene scene;
    if (!scene.Make(int(state.range(0)))) {
        state.SkipWithError("the renderer did not start");
        return;
    }
    const CPPerspectiveCamera camera = TrackScene::Camera(view);
    CPRenderBlock* block = GetRender()->GetRootBlock();
    std::vector<const CPLevelBranch*> leaves;
    int64_t objects = 0, visibleLeaves = 0;
    for (auto _ : state) {
        if (submit) {
            block->Reset();
            const int before = GetRender()->GetSubmittedObjects();
            scene.m_root.CollectVisible(&camera);
            objects = GetRender()->GetSubmittedObjects() - before;
        } else {
            leaves.clear();
            scene.m_root.FindVisibleLeaves(&camera, leaves);
            visibleLeaves = int64_t(leaves.size());
        }
        benchmark::ClobberMemory();
    }
    if (submit)
        state.counters["objects submitted"] = double(objects);
    else
        state.counters["leaves"] = double(visibleLeaves);
}

void RaceViewAlongY(benchmark::State& state) { Walk(state, TrackScene::AlongY, true); }
void RaceViewAlongYWalkOnly(benchmark::State& state) { Walk(state, TrackScene::AlongY, false); }
void RaceViewAlongX(benchmark::State& state) { Walk(state, TrackScene::AlongX, true); }
void WholeLevel(benchmark::State& state) { Walk(state, TrackScene::WholeLevel, true); }
void WholeLevelWalkOnly(benchmark::State& state) { Walk(state, TrackScene::WholeLevel, false); }

// 60 queries a second of a car going round at 40 units a second.
void NearestPiece(benchmark::State& state)
{
    GetMessageLog()->SetEchoToStderr(false);
    SplineRecord record;
    record.name = "c_path";
    record.looped = 1;
    record.segments = MakeBezierCircle(300.0f, 8);
    CPSpline spline;
    spline.Build(record, "bench");
    CPLine* hint = spline.GetFirstLine();
    int frame = 0;
    for (auto _ : state) {
        const double a = frame++ * (40.0 / 60.0) / 300.0;
        const VECTOR3 p(float(302 * std::cos(a)), float(302 * std::sin(a)), 0);
        float r = 40.0f;
        benchmark::DoNotOptimize(spline.FindNearestSegment(p, r, 1, hint));
    }
    state.counters["pieces"] = spline.GetPieceCount();
}
} // namespace

BENCHMARK(RaceViewAlongY)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RaceViewAlongYWalkOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RaceViewAlongX)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeLevel)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeLevelWalkOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(NearestPiece)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
