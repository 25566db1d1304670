// A participant drawn on the headless GL device: the demo car on a white
// road seen from straight above, with the shadow its level load gives it
// ("shadow.rdf" through the model library): the road under the car's
// footprint is dark, the road beside it is not, and the shadow is placed
// only within 100 units of the eye.
#include "BuiltGameFiles.h"
#include "render/render_gl_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CarFixture.h"
#include "ParticipantModels.h"
#include "render/Camera.h"

using namespace vehicles_test;
using participant_test::ShadowMeshBytes;

namespace
{
// The shadow's footprint, well larger than the car's body.
constexpr float kFootprintX = 5.0f;
constexpr float kFootprintY = 6.0f;

class ParticipantRenderGLTest : public RenderGLTest
{
protected:
    std::vector<std::string> Effects() const override { return {"simple.fx", "error.fx", "shadow.fx"}; }

    void SetUp() override
    {
        const std::filesystem::path game = std::filesystem::path(KOVRANT_GAME_DIR) / "Data";
        ASSERT_TRUE(GameFolderHas("Data/Meshes/car.p3d"));
        RenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        folder.Write("Data/Meshes/car.p3d", Read(game / "Meshes" / "car.p3d"));
        folder.Write("Data/Descriptions/car.xml", Read(game / "Descriptions" / "car.xml"));
        std::string model = "model=car.p3d\ndescription=car.xml\n";
        for (const char* part : {"bike", "bike01", "w0_", "w2_", "backlights", "backlights2", "_backlights",
                                 "_backlights2"})
            model += std::string("[") + part + "]\neffectfile=simple.fx\ntexturefile1=red.tga\n";
        folder.Write("Data/Meshes/car.rdf", model);

        // The shadow model: its part box is the footprint.
        folder.Write("Data/Meshes/shadow.x", ShadowMeshBytes(VECTOR3(kFootprintX, kFootprintY, 0.5f)));
        folder.Write("Data/Meshes/shadow.rdf", "model=shadow.x\n[shadow]\neffectfile=simple.fx\ntexturefile1=white.tga\n");
        // Opaque black inside a thin transparent border (the texture is
        // clamped across the road triangles beyond the footprint).
        const int texels = 8;
        material_tree::Bytes tga = material_tree::Tga(texels, texels, 0);
        for (int y = 1; y < texels - 1; ++y)
            for (int x = 1; x < texels - 1; ++x)
                tga[18 + 4 * size_t(y * texels + x) + 3] = 0xFF;
        folder.Write("Data/Textures/car_shadow.tga", tga);

        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
        audio = std::make_unique<CNAudio>();
        render->SetAmbientLight(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f);
        SetCarSurroundings(&surroundings);
        world = std::make_unique<CarWorld>();

        // A white road of 60 x 60 at positive x and y, where the level
        // grid lies.
        RoadMesh road;
        road.Quad(road.Add(0, 0, 0), road.Add(60, 0, 0), road.Add(60, 60, 0), road.Add(0, 60, 0));
        for (CPVertex& v : road.vertices)
            v.diffuse = 0xFFFFFFFFu;
        world->BuildRoad(road);
        static_cast<CPRenderObject*>(world->road->GetRenderNode())
            ->SetMaterial(materials->GetMaterial(10, "simple.fx", {"white.tga"}));
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        world.reset();
        SetCarSurroundings(nullptr);
        trees.clear();
        audio.reset();
        library.reset();
        animations.reset();
    }

    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The pixel a world point lands on.
    void Project(const VECTOR3& world, int* x, int* y) const
    {
        const MATRIX viewProjection = camera.GetView() * camera.GetProjection();
        VECTOR3 clip;
        Vec3TransformCoord(&clip, &world, &viewProjection);
        *x = int((clip.x + 1.0f) * 0.5f * float(kSize));
        *y = int((1.0f - clip.y) * 0.5f * float(kSize));
    }
    uint32_t PixelAt(const std::vector<uint32_t>& pixels, const VECTOR3& world) const
    {
        int x = 0, y = 0;
        Project(world, &x, &y);
        EXPECT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << x << ", " << y;
        return At(pixels, std::clamp(x, 0, kSize - 1), std::clamp(y, 0, kSize - 1));
    }
    // The camera straight above the point, seeing 24 units across.
    void LookDownOn(const VECTOR3& at, float height)
    {
        camera.SetLookAt(at + VECTOR3(0.0f, 0.0f, height), at, VECTOR3(0.0f, 1.0f, 0.0f));
        camera.SetFieldOfView(2.0f * std::atan(12.0f / height));
        camera.SetFarPlane(height + 50.0f);
        camera.BuildFrustum();
        SetCurrentCamera(&camera);
    }
    static const std::vector<CPVertex>& ShadowMesh(const CPPlayer* player)
    {
        return static_cast<CPRenderObject*>(player->GetShadow()->GetRenderNode())->GetSourceVertices();
    }

    CPPerspectiveCamera camera;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CNAudio> audio;
    TestSurroundings surroundings;
    std::unique_ptr<CarWorld> world;
    std::vector<std::unique_ptr<CPGameObject>> trees;
};

bool Dark(uint32_t rgb) { return (rgb >> 16 & 0xFF) < 0x40 && (rgb >> 8 & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40; }
bool White(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 0xC0 && (rgb >> 8 & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0; }
} // namespace

TEST_F(ParticipantRenderGLTest, TheShadowLoadedThroughTheLibraryDarkensTheRoadUnderTheCar)
{
    CPGameObject* model = library->LoadRenderObject("car.rdf", 20);
    ASSERT_NE(model, nullptr);
    trees.emplace_back(model);
    CPPlayer* player = world->AddCar(model, true, VECTOR3(30.0f, 30.0f, 0.8f));
    ASSERT_NE(player, nullptr);
    player->CreateShadow();
    ASSERT_NE(player->GetShadow(), nullptr);
    auto* node = dynamic_cast<CPRenderObject*>(player->GetShadow()->GetRenderNode());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->HasOwnBuffers()) << "the library gives a model's meshes buffers of their own";
    world->Seconds(1.0f);
    const VECTOR3 at = player->GetPosition();
    const CPAxisBox& body = player->GetBoundsBox();
    ASSERT_LT(body.half.x, kFootprintX - 2.5f) << "the footprint reaches beyond the body";

    LookDownOn(VECTOR3(at.x, at.y, 0.0f), 25.0f);
    render->GetRootBlock()->SubmitRenderTree(world->road.get());
    player->Render(&camera);
    Frame();
    const std::vector<uint32_t> pixels = Pixels();
    // Between the body and the footprint's edge the road is in shadow; a
    // little beyond the footprint it is lit, and so is the road well away.
    const float under = body.half.x + 0.5f;
    for (float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side);
        const uint32_t shaded = PixelAt(pixels, VECTOR3(at.x + side * under, at.y, 0.0f));
        const uint32_t beside = PixelAt(pixels, VECTOR3(at.x + side * (kFootprintX + 1.5f), at.y, 0.0f));
        EXPECT_TRUE(Dark(shaded)) << std::hex << shaded;
        EXPECT_TRUE(White(beside)) << std::hex << beside;
    }
    EXPECT_TRUE(White(PixelAt(pixels, VECTOR3(at.x, at.y + kFootprintY + 3.0f, 0.0f))));
    EXPECT_FALSE(Dark(PixelAt(pixels, VECTOR3(at.x, at.y, 0.0f)))) << "the body itself is drawn over it";
}

TEST_F(ParticipantRenderGLTest, TheShadowIsPlacedOnlyWithinAHundredUnitsOfTheEye)
{
    CPGameObject* model = library->LoadRenderObject("car.rdf", 20);
    ASSERT_NE(model, nullptr);
    trees.emplace_back(model);
    CPPlayer* player = world->AddCar(model, true, VECTOR3(30.0f, 30.0f, 0.8f));
    player->CreateShadow();
    ASSERT_NE(player->GetShadow(), nullptr);
    world->Seconds(1.0f);
    const VECTOR3 at = player->GetPosition();
    auto* node = static_cast<CPRenderObject*>(player->GetShadow()->GetRenderNode());
    for (float distance : {101.0f, 99.0f}) {
        SCOPED_TRACE(distance);
        node->SetMesh({}, {});
        LookDownOn(at, distance);
        player->Render(&camera);
        EXPECT_EQ(ShadowMesh(player).empty(), distance > 100.0f);
        Frame();
    }
}
