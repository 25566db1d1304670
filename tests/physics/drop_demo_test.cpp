// The physics demo script run through the real tasks: the script task, the
// physics task it adds, and the renderer on the headless GL device, in a
// game folder with the demo's models. Every prop must end at rest on the
// ground, and the frame saved at the end shows them there.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/AppState.h"
#include "core/KernelPasses.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/PhysicsScriptFunctions.h"
#include "physics/engine/RigidBody.h"
#include "render/Camera.h"
#include "render/render_gl_fixture.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/LogCapture.h"
#include "scene/ModelScriptFunctions.h"
#include "scene/RenderObjectManager.h"
#include "scene/SceneScriptFunctions.h"
#include "scene/SceneTestHelpers.h"
#include "script/RenderScriptFunctions.h"
#include "script/ScriptManager.h"
#include "script/ScriptPrint.h"

namespace
{
// The build's folder for what tests leave for a look (never the source tree).
const std::filesystem::path kOutputFolder = KOVRANT_TEST_OUTPUT_DIR;

bool SavePng(const std::filesystem::path& path, const std::vector<uint32_t>& rgb, int size)
{
    std::vector<uint8_t> bytes;
    for (uint32_t p : rgb)
        bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(size);
    image.height = uint32_t(size);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

std::vector<uint32_t> LoadPng(const std::filesystem::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> rgb;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return rgb;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        for (size_t i = 0; i + 2 < bytes.size(); i += 3)
            rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    png_image_free(&image);
    return rgb;
}

int Red(uint32_t rgb) { return int(rgb >> 16 & 0xFF); }
int Green(uint32_t rgb) { return int(rgb >> 8 & 0xFF); }
int Blue(uint32_t rgb) { return int(rgb & 0xFF); }
// crate.tga: brown wood; barrel.tga: blue; ground.tga: green.
bool Wooden(uint32_t rgb) { return Red(rgb) > Green(rgb) + 20 && Green(rgb) > Blue(rgb) + 20; }
bool Bluish(uint32_t rgb) { return Blue(rgb) > Red(rgb) + 60 && Blue(rgb) > Green(rgb) + 20; }
bool Grassy(uint32_t rgb) { return Green(rgb) > Red(rgb) + 30 && Green(rgb) > Blue(rgb) + 30; }

class DropDemoTest : public RenderGLTest
{
protected:
    void SetUp() override
    {
        const std::filesystem::path game = std::filesystem::path(KOVRANT_GAME_DIR) / "Data";
        ASSERT_TRUE(GameFolderHas("Data/Scripts/physics_demo.lua"));
        ASSERT_TRUE(GameFolderHas("Data/Meshes"));
        RenderGLTest::SetUp();
        for (const char* file :
             {"Meshes/ground.rdf", "Meshes/ground.x", "Meshes/crate.rdf", "Meshes/crate.p3d", "Meshes/barrel.rdf",
              "Meshes/barrel.p3d", "Textures/ground.tga", "Textures/crate.tga", "Textures/barrel.tga",
              "Scripts/physics_demo.lua"}) {
            std::ifstream in(game / file, std::ios::binary);
            ASSERT_TRUE(in) << file;
            folder.Write(std::string("Data/") + file,
                         std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
        folder.Write("Data/Scripts/list.dat", "physics_demo t_system\n");
        render->SetAmbientLight(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f);

        // What start-up installs before the scripts load, and the demo's
        // own physics functions, which the game's scripts never see.
        InstallPhysicsBinding();
        InstallPhysicsScripting();
        RegisterScriptPrint();
        InstallSceneScripting();
        RegisterRenderScriptFunctions();
        InstallModelScripting();
        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
        physics = std::make_unique<CPPhysics>();
        scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(scripts->LoadScriptList());
        g_AppActive = 1;
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        scripts.reset();
        library.reset();
        physics.reset();
        animations.reset();
        SetPhysicsDataFactory(nullptr);
    }

    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CPPhysics> physics;
    // The current camera while a frame is drawn; it outlives the tear-down,
    // which lets go of it.
    CPPerspectiveCamera camera;
    std::unique_ptr<CPScriptManager> scripts;
};
} // namespace

TEST_F(DropDemoTest, ThePropsLandAndRestOnTheGroundAndTheLastFrameShowsThem)
{
    // The renderer joins the kernel like at start-up, last in every pass.
    render->Stop();
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(render)));
    CPSmartPtr<CPLuaScript> demo = scripts->FindScript("physics_demo");
    ASSERT_TRUE(demo);
    demo->SetPriority(20);
    ASSERT_TRUE(kernel->AddTask(demo));

    // A clock in place of the global timer: each pass is a sixtieth of a
    // second, so the physics runs two steps per pass. The frame clears only
    // depth; the colour is cleared here, so no earlier frame shows through.
    CallbackTask clock([this](int) {
        g_DeltaTime = 1.0f / 60.0f;
        ++g_FrameCount;
        render->GetDevice()->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    });
    clock.SetPriority(10);
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&clock)));

    camera.SetLookAt(VECTOR3(0.0f, -6.0f, 2.5f), VECTOR3(0.0f, 0.0f, 0.6f), VECTOR3(0.0f, 0.0f, 1.0f));
    camera.SetFieldOfView(1.0472f);
    camera.BuildFrustum();
    SetCurrentCamera(&camera);

    // After the renderer: the state of every prop and the frame just drawn,
    // once the script has reported.
    struct Prop {
        std::string name;
        VECTOR3 position;
        float ground = 0.0f;
    };
    std::vector<Prop> props;
    std::filesystem::create_directories(kOutputFolder);
    const std::filesystem::path shot = kOutputFolder / "physics_demo_frame.png";
    bool saved = false;
    CallbackTask observer([&](int pass) {
        if (pass != 230)
            return;
        for (CPGameObject* object : GetPhysics()->GetPhysicsObjects()) {
            auto* data = dynamic_cast<CPPhysicData*>(object->GetPhysicsData());
            ASSERT_TRUE(data && data->GetRigidBody());
            const VECTOR3 p = data->GetRigidBody()->GetPosition();
            props.push_back({object->GetName(), p, GetPhysics()->GetGroundHeight(p)});
        }
        saved = SavePng(shot, Pixels(), kSize);
    });
    observer.SetPriority(10001);
    ASSERT_TRUE(kernel->AddTask(CPSmartPtr<IPTask>(&observer)));

    // The script ends the program after four seconds (240 passes); the
    // cap only guards against a script that never does.
    scene_test::LogCapture log;
    RunKernelPasses(*kernel, 400);
    EXPECT_EQ(log.Count("physics demo: crate dropped"), 1u) << log.Text();
    EXPECT_EQ(log.Count("physics demo: barrel dropped"), 1u) << log.Text();
    EXPECT_EQ(log.Count(": at rest on the ground"), 2u) << log.Text();
    EXPECT_EQ(log.Count("not at rest"), 0u) << log.Text();

    ASSERT_EQ(props.size(), 2u);
    for (const Prop& prop : props) {
        SCOPED_TRACE(prop.name);
        EXPECT_NEAR(prop.position.z, prop.ground, 0.03f) << "on the ground";
    }
    ASSERT_TRUE(saved);
    const std::vector<uint32_t> frame = LoadPng(shot);
    ASSERT_EQ(frame.size(), size_t(kSize) * kSize);
    auto pixel = [&](const VECTOR3& world) {
        const MATRIX viewProjection = camera.GetView() * camera.GetProjection();
        VECTOR3 clip;
        Vec3TransformCoord(&clip, &world, &viewProjection);
        const int x = int((clip.x + 1.0f) * 0.5f * float(kSize)), y = int((1.0f - clip.y) * 0.5f * float(kSize));
        EXPECT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << x << ", " << y;
        return At(frame, x, y);
    };
    for (const Prop& prop : props) {
        SCOPED_TRACE(prop.name);
        // The middle of each prop, standing on the ground where it rests.
        const uint32_t middle = pixel(prop.position + VECTOR3(0, 0, 0.45f));
        if (prop.name == "crate")
            EXPECT_TRUE(Wooden(middle)) << std::hex << middle;
        else
            EXPECT_TRUE(Bluish(middle)) << std::hex << middle;
        // Above it the prop is over (nothing of it floats higher), and on
        // the ground in front of it lies the ground.
        const uint32_t above = pixel(prop.position + VECTOR3(0, 0, 1.3f));
        EXPECT_FALSE(Wooden(above) || Bluish(above)) << std::hex << above;
        const uint32_t before = pixel(prop.position + VECTOR3(0, -1.2f, 0));
        EXPECT_TRUE(Grassy(before)) << std::hex << before;
    }
}
