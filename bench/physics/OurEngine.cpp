// Our engine in the benchmark, on both static paths: the level grid the game
// installs as triangle query callback (the engine's TriangleGrid with the
// game's layout: 4-unit cells, 10 spare cells per axis; per body what its box
// touches, each triangle once, as the game's step gathers it: the game
// gathers the cells around only for the few bodies whose list it reads),
// and the world's own quadtree mesh.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "BenchScene.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/Solver.h"
#include "physics/engine/TriangleGrid.h"

namespace bench
{
namespace
{
// The callback has no user pointer; one world steps at a time.
struct GridState
{
    TriangleGrid* grid = nullptr;
    const StaticTriangle* triangles = nullptr;
    const float* vertices = nullptr;
    int32_t triangleCount = 0;
    std::vector<int32_t> gathered;
};
GridState g_grid;

void GridQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices, const StaticTriangle** triangles,
               const float** vertices, int32_t* indexCount, int32_t* triangleCount, PhysicsBody*)
{
    if (g_grid.grid->HasReachingTriangles())
        g_grid.grid->Query(boxMin, boxMax, g_grid.gathered);
    else
        g_grid.grid->QueryTouching(boxMin, boxMax, g_grid.gathered);
    *indices = g_grid.gathered.data();
    *triangles = g_grid.triangles;
    *vertices = g_grid.vertices;
    *indexCount = int32_t(g_grid.gathered.size());
    *triangleCount = g_grid.triangleCount;
}

class OurEngine : public Engine
{
public:
    explicit OurEngine(bool useGrid) : m_useGrid(useGrid) {}
    ~OurEngine() override { Release(); }

    std::string Name() const override { return m_useGrid ? "ours (level grid)" : "ours (quadtree)"; }

    void Reset() override { Release(); }

    bool Build(const Scene& scene) override
    {
        Release();
        PhysicsSizeInfo size;
        const int n = int(scene.boxes.size());
        size.rigidBodiesCount = std::max(n, 500);
        size.rigidParticleCount = 10;
        size.geometriesCount = std::max(n, 500) + 10;
        size.overlapPairsCount = 8000;
        size.sensorsCount = std::max<int>(int(scene.sensors.size()), 100);
        size.groupsCount = 500;
        PhysicsWorldParams params;
        params.gravity = VECTOR3(0, 0, -kGravity);
        m_world = CreatePhysicsWorld(&size, nullptr, &params);
        if (!m_world)
            return false;
        m_stage = new NarrowPhaseStage(*m_world);
        if (!InstallSolverStages(*m_world))
            return false;
        m_world->SetMaterial(0, kFriction, 0.0f);

        m_vertices.clear();
        for (int v = 0; v < scene.mesh.VertexCount(); ++v)
            m_vertices.insert(m_vertices.end(), {scene.mesh.vertices[3 * v], scene.mesh.vertices[3 * v + 1],
                                                 scene.mesh.vertices[3 * v + 2], 0.0f});
        m_triangles.assign(size_t(scene.mesh.TriangleCount()), StaticTriangle());
        for (int t = 0; t < scene.mesh.TriangleCount(); ++t)
            for (int c = 0; c < 3; ++c)
                m_triangles[t].vertexIndex[c] = scene.mesh.indices[3 * t + c];
        PrepareStaticTriangles(m_vertices.data(), scene.mesh.VertexCount(), m_triangles.data(),
                               int32_t(m_triangles.size()));
        m_grid.Build(TriangleGrid::LevelLayout(m_vertices.data(), scene.mesh.VertexCount()), m_vertices.data(),
                     scene.mesh.VertexCount(), m_triangles.data(), int32_t(m_triangles.size()));
        BindGrid();
        if (m_useGrid)
            m_world->SetTriangleQueryCallback(GridQuery);
        else
            m_stage->GetStaticMesh().Build(m_vertices.data(), scene.mesh.VertexCount(), m_triangles.data(),
                                           int32_t(m_triangles.size()), 8, 8);

        for (const BoxSetup& setup : scene.boxes)
        {
            RigidBody* body = m_world->CreateRigidBody();
            if (!body)
                return false;
            Geometry* g = body->CreateGeometry();
            if (!g)
                return false;
            g->SetBox(setup.size.x, setup.size.y, setup.size.z);
            const float m = setup.mass, x = setup.size.x, y = setup.size.y, z = setup.size.z;
            body->SetMass(m);
            body->SetInertia(VECTOR3(m * (y * y + z * z) / 12, m * (x * x + z * z) / 12, m * (x * x + y * y) / 12));
            body->SetPosition(VECTOR3(setup.position.x, setup.position.y, setup.position.z));
            body->SetOrientation(QUATERNION(setup.rotation[0], setup.rotation[1], setup.rotation[2], setup.rotation[3]));
            body->SetLinearVelocity(VECTOR3(setup.velocity.x, setup.velocity.y, setup.velocity.z));
            m_bodies.push_back(body);
        }
        for (const SensorSetup& setup : scene.sensors)
            if (Sensor* s = m_bodies[setup.box]->CreateSensor())
                s->SetRay(VECTOR3(setup.origin.x, setup.origin.y, setup.origin.z),
                          VECTOR3(setup.ray.x, setup.ray.y, setup.ray.z));
        for (RigidBody* body : m_bodies)
            body->UpdateBounds();
        for (double& t : m_stageTotals)
            t = 0;
        m_steps = 0;
        return true;
    }

    void Step() override
    {
        BindGrid();
        if (m_profiling)
        {
            PhysicsStatistics stats;
            stats.mode = 1;
            m_world->Step(kStep, 1, &stats);
            for (int s = 0; s < PROFILE_SLOT_COUNT; ++s)
                m_stageTotals[s] += m_world->GetProfiler().GetAccumulator(s);
            ++m_steps;
        }
        else
            m_world->Step(kStep, 1);
        // A drive acts for one step only.
        for (RigidBody* body : m_driven)
        {
            body->SetForceAtPoint(VECTOR3(), body->GetPosition());
            body->SetTorque(VECTOR3());
        }
        m_driven.clear();
    }

    void Drive(int box, const Vec3& force, const Vec3& torque) override
    {
        RigidBody* body = m_bodies[box];
        const MATRIX& m = body->state.transform;
        auto toWorld = [&](const Vec3& v) {
            return VECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                           v.x * m._13 + v.y * m._23 + v.z * m._33);
        };
        body->SetForceAtPoint(toWorld(force), body->GetPosition());
        body->SetTorque(toWorld(torque));
        m_driven.push_back(body);
    }

    void SetProfiling(bool on) override { m_profiling = on; }
    bool StageBreakdown(std::string& out) const override
    {
        if (m_steps == 0)
            return false;
        out = Breakdown();
        return true;
    }

    void Pose(int box, Vec3& position, float axes[3][3]) const override
    {
        const RigidBody* b = m_bodies[box];
        position = {b->state.position.x, b->state.position.y, b->state.position.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                axes[r][c] = b->state.transform.m[r][c];
    }

    bool IsResting(int box) const override { return m_bodies[box]->IsResting(); }

    uint64_t StateHash() const override
    {
        // FNV-1a over the bytes of each body's state.
        uint64_t h = 1469598103934665603ull;
        auto add = [&h](const void* data, size_t size) {
            const auto* p = static_cast<const unsigned char*>(data);
            for (size_t i = 0; i < size; ++i)
                h = (h ^ p[i]) * 1099511628211ull;
        };
        for (const RigidBody* b : m_bodies)
        {
            add(&b->state.position, sizeof(b->state.position));
            add(&b->state.orientation, sizeof(b->state.orientation));
            add(&b->state.angularMomentum, sizeof(b->state.angularMomentum));
            add(&b->linearVelocity, sizeof(b->linearVelocity));
            add(&b->angularVelocity, sizeof(b->angularVelocity));
            add(&b->restState, sizeof(b->restState));
            for (const Sensor* sensor = b->sensors; sensor; sensor = sensor->next)
                add(&sensor->hitValue, sizeof(sensor->hitValue));
        }
        return h;
    }

    int CastRays(const std::vector<RayCast>& rays, std::vector<RayHit>& hits) override
    {
        hits.assign(rays.size(), RayHit());
        int count = 0;
        for (size_t i = 0; i < rays.size(); ++i)
        {
            const RayCast& r = rays[i];
            const VECTOR3 o(r.origin.x, r.origin.y, r.origin.z), d(r.ray.x, r.ray.y, r.ray.z);
            float fraction = 0.0f;
            if (m_useGrid ? GridRay(o, d, fraction) : MeshRay(o, d, fraction))
            {
                hits[i].hit = true;
                hits[i].fraction = fraction;
                ++count;
            }
        }
        return count;
    }

    // Mean seconds per step of each profiled stage.
    std::string Breakdown() const
    {
        static const char* names[PROFILE_SLOT_COUNT] = {"broad",  "pairs",  "static", "forces", "solver",
                                                        "integr", "jctl",   "solverA", "solverB"};
        std::string s;
        char buffer[64];
        for (int k = 0; k < PROFILE_SLOT_COUNT; ++k)
        {
            if (k == PROFILE_JOINT_CONTROLLERS || k == PROFILE_SOLVER_INNER_B)
                continue;
            std::snprintf(buffer, sizeof(buffer), "%s %.1f  ", names[k], 1e6 * m_stageTotals[k] / std::max(1, m_steps));
            s += buffer;
        }
        return s;
    }

private:
    // The grid walks the cells under the ray, nearest first.
    bool GridRay(const VECTOR3& o, const VECTOR3& d, float& fraction)
    {
        TriangleGridHit hit;
        if (!m_grid.CastRay(o, d, hit))
            return false;
        fraction = hit.fraction;
        return true;
    }
    // The quadtree's leaves under the ray's box, as a body's sensor sees them.
    bool MeshRay(const VECTOR3& o, const VECTOR3& d, float& fraction)
    {
        const StaticMesh& mesh = m_stage->GetStaticMesh();
        const VECTOR3 e = o + d;
        m_leaves.clear();
        mesh.Query(m_leaves, VECTOR3(std::min(o.x, e.x), std::min(o.y, e.y), std::min(o.z, e.z)),
                   VECTOR3(std::max(o.x, e.x), std::max(o.y, e.y), std::max(o.z, e.z)));
        m_rayCells.clear();
        MergeLeafTriangles(m_leaves, m_rayCells, m_marks);
        Geometry set;
        set.SetTriangleSet(m_rayCells.data(), int32_t(m_rayCells.size()), mesh.GetTriangles(), mesh.GetTriangleCount(),
                           mesh.GetVertices(), mesh.GetVertexCount());
        Sensor out;
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!Sensor::RayTest(o, d, length, set, m_world->GetIdentity(), out) || !(out.hitValue > 0.0f))
            return false;
        fraction = 1.0f - out.hitValue / length;
        return true;
    }

    void BindGrid()
    {
        g_grid.grid = &m_grid;
        g_grid.triangles = m_triangles.data();
        g_grid.vertices = m_vertices.data();
        g_grid.triangleCount = int32_t(m_triangles.size());
    }
    void Release()
    {
        if (m_world)
            DestroyPhysicsWorld(m_world);
        delete m_stage;
        m_world = nullptr;
        m_stage = nullptr;
        m_bodies.clear();
        m_driven.clear();
    }

    bool m_useGrid;
    PhysicsWorld* m_world = nullptr;
    NarrowPhaseStage* m_stage = nullptr;
    std::vector<RigidBody*> m_bodies;
    std::vector<float> m_vertices;
    std::vector<StaticTriangle> m_triangles;
    std::vector<int32_t> m_rayCells;
    std::vector<const StaticMeshNode*> m_leaves;
    TriangleMarks m_marks;
    TriangleGrid m_grid;
    double m_stageTotals[PROFILE_SLOT_COUNT] = {};
    int m_steps = 0;
    bool m_profiling = false;
    std::vector<RigidBody*> m_driven;
};
}  // namespace

std::vector<std::unique_ptr<Engine>> MakeOurEngines()
{
    std::vector<std::unique_ptr<Engine>> engines;
    engines.push_back(std::make_unique<OurEngine>(true));
    engines.push_back(std::make_unique<OurEngine>(false));
    return engines;
}

}  // namespace bench
