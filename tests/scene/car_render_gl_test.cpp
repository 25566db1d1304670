// The demo car and ground loaded through the model library and drawn by the
// render blocks on the headless GL device with a perspective camera: their
// pixels are where the camera's projection puts them.
#include "BuiltGameFiles.h"
#include "render/render_gl_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "render/Camera.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/RenderObjectManager.h"

namespace
{

class CarRenderGLTest : public RenderGLTest
{
protected:
    void SetUp() override
    {
        const std::filesystem::path game = std::filesystem::path(KOVRANT_GAME_DIR) / "Data";
        ASSERT_TRUE(GameFolderHas("Data/Meshes"));
        RenderGLTest::SetUp();
        for (const char* file : {"Meshes/car.rdf", "Meshes/car.p3d", "Meshes/ground.rdf", "Meshes/ground.x",
                                 "Descriptions/car.xml", "Textures/car.tga", "Textures/tyre.tga",
                                 "Textures/lamp_off.tga", "Textures/lamp_on.tga", "Textures/ground.tga"}) {
            std::ifstream in(game / file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            folder.Write(std::string("Data/") + file,
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
        // Everything lit by a white ambient light shows its texture's colours.
        render->SetAmbientLight(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f);
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        car.reset();
        ground.reset();
        library.reset();
        animations.reset();
    }

    // The pixel a world point lands on.
    static void Project(const CPPerspectiveCamera& camera, const VECTOR3& world, int* x, int* y)
    {
        const MATRIX viewProjection = camera.GetView() * camera.GetProjection();
        VECTOR3 clip;
        Vec3TransformCoord(&clip, &world, &viewProjection);
        *x = int((clip.x + 1.0f) * 0.5f * float(kSize));
        *y = int((1.0f - clip.y) * 0.5f * float(kSize));
    }

    // Current while the test runs; it outlives the test body, which ends
    // before the tear-down lets go of it.
    CPPerspectiveCamera camera;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CPGameObject> car, ground;
};

bool Reddish(uint32_t rgb) { return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) < 90 && (rgb & 0xFF) < 90; }
bool Greenish(uint32_t rgb) { return (rgb >> 8 & 0xFF) > 100 && (rgb >> 16 & 0xFF) < 90 && (rgb & 0xFF) < 90; }

} // namespace

TEST_F(CarRenderGLTest, TheLoadedCarIsDrawnWhereTheProjectionPutsIt)
{
    car.reset(library->LoadRenderObject("car.rdf", 0));
    ground.reset(library->LoadRenderObject("ground.rdf", 0));
    ASSERT_NE(car, nullptr);
    ASSERT_NE(ground, nullptr);

    camera.SetLookAt(VECTOR3(4.0f, -6.0f, 3.5f), VECTOR3(0.0f, 0.0f, 0.5f), VECTOR3(0.0f, 0.0f, 1.0f));
    camera.SetFieldOfView(1.0472f); // a new camera's projection waits for its first setting
    camera.BuildFrustum();
    SetCurrentCamera(&camera);
    render->GetRootBlock()->SubmitRenderTree(ground.get());
    render->GetRootBlock()->SubmitRenderTree(car.get());
    Frame();
    const std::vector<uint32_t> pixels = Pixels();

    // The body's middle is red (car.tga); the ground beside the car is
    // green, which also shows that the ground's one face is wound towards
    // the sky.
    struct Probe {
        const char* what;
        VECTOR3 world;
        bool (*expected)(uint32_t);
    };
    const Probe probes[] = {
        {"the body", VECTOR3(0.0f, 0.0f, 0.55f), Reddish},
        {"the cabin", VECTOR3(0.0f, 0.3f, 1.0f), Reddish},
        {"the ground left of the car", VECTOR3(-4.0f, -1.0f, 0.0f), Greenish},
        {"the ground behind the car", VECTOR3(3.0f, 5.0f, 0.0f), Greenish},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        int x = 0, y = 0;
        Project(camera, probe.world, &x, &y);
        ASSERT_GE(x, 0);
        ASSERT_LT(x, kSize);
        ASSERT_GE(y, 0);
        ASSERT_LT(y, kSize);
        const uint32_t rgb = At(pixels, x, y);
        EXPECT_TRUE(probe.expected(rgb)) << std::hex << rgb << " at " << std::dec << x << ", " << y;
    }

    EXPECT_EQ(At(pixels, kSize / 2, 2), 0u) << "the sky above the horizon";

    // Moving the car moves its pixels: once it is far to the side, the
    // body's old place shows the ground.
    car->SetPosition(VECTOR3(40.0f, 0.0f, 0.0f));
    car->UpdateTransform();
    render->GetRootBlock()->SubmitRenderTree(ground.get());
    render->GetRootBlock()->SubmitRenderTree(car.get());
    Frame();
    int x = 0, y = 0;
    Project(camera, VECTOR3(0.0f, 0.0f, 0.55f), &x, &y);
    EXPECT_TRUE(Greenish(At(Pixels(), x, y))) << std::hex << At(Pixels(), x, y);
}
