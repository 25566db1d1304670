// The demo level 1 drawn on the headless GL device at 800 x 600 as the race
// first shows it: the chase camera behind the player's start, the level's
// ground and road, the sky of level 1, the start gate and the cars on their
// starts. The frame is saved as level1_start_frame.png beside the game
// folder, and a few regions are checked: the road's grey below the middle,
// the grass beside it, the sky's blue at the top and the player's car.
#include "BuiltGameFiles.h"
#include "render/render_gl_fixture.h"

#include <cmath>

#include "LevelFileParse.h"
#include "render/Camera.h"
#include "render/ScreenCapture.h"
#include "render/Skyscape.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/RenderObjectManager.h"
#include "sky/DynamicSky.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kGame = fs::path(KOVRANT_GAME_DIR);

class DemoLevelGLTest : public RenderGLTest
{
protected:
    DemoLevelGLTest()
    {
        width = 800;
        height = 600;
    }
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/Levels/level1.lvl"));
        RenderGLTest::SetUp();
        for (const char* folder : {"Meshes", "Textures", "Effects", "Clouds", "Descriptions"})
            fs::copy(kGame / "Data" / folder, fs::current_path() / "Data" / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        animations = std::make_unique<CPAnimationManager>();
        library = std::make_unique<CPRenderObjectManager>();
        previousSky = GetSkyscapeFactory();
        InstallDynamicSky();
        render->LoadSkyscape(1);
        render->SetAmbientLight(0xFF7F7F7Fu, 0.5f, 0.5f, 0.5f);
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        models.clear();
        library.reset();
        animations.reset();
        if (previousSky)
            SetSkyscapeFactory(previousSky);
    }
    void TearDown() override
    {
        if (render)
            render->SetLevelViews(nullptr, nullptr);
        RenderGLTest::TearDown();
    }

    CPGameObject* Place(const std::string& model, const VECTOR3& at, const QUATERNION& turn)
    {
        CPGameObject* object = library->LoadRenderObject(model, 20);
        if (!object)
            return nullptr;
        object->SetPosition(at);
        object->SetOrientation(turn);
        object->MarkDirty();
        object->UpdateTransform();
        models.emplace_back(object);
        return object;
    }

    CPPerspectiveCamera camera;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPRenderObjectManager> library;
    std::vector<std::unique_ptr<CPGameObject>> models;
    SkyscapeFactory previousSky = nullptr;
};

int Red(uint32_t rgb) { return int(rgb >> 16 & 0xFF); }
int Green(uint32_t rgb) { return int(rgb >> 8 & 0xFF); }
int Blue(uint32_t rgb) { return int(rgb & 0xFF); }

bool RoadGrey(uint32_t rgb)
{
    return std::abs(Red(rgb) - Green(rgb)) < 20 && std::abs(Green(rgb) - Blue(rgb)) < 25 && Red(rgb) > 40 &&
           Red(rgb) < 170;
}
bool Grass(uint32_t rgb) { return Green(rgb) > Red(rgb) + 15 && Green(rgb) > Blue(rgb) + 15; }
bool SkyBlue(uint32_t rgb) { return Blue(rgb) > Red(rgb) + 20 && Blue(rgb) > 120; }

} // namespace

TEST_F(DemoLevelGLTest, TheFirstFrameOfLevel1ShowsRoadGroundSkyAndCars)
{
    race_test::ParsedLevel level;
    ASSERT_TRUE(race_test::ParseLevel(race_test::ReadBytes(kGame / "Data" / "Levels" / "level1.lvl"), &level));
    ASSERT_NE(Place("level1.rdf", VECTOR3(), QUATERNION(0, 0, 0, 1)), nullptr);
    VECTOR3 player, forward;
    for (const LevelObject& o : level.file.objects) {
        const std::string cut = race_test::CutName(o.name);
        const QUATERNION conjugate(-o.rotation.x, -o.rotation.y, -o.rotation.z, o.rotation.w);
        if (o.name == "player") {
            player = o.position;
            MATRIX turn;
            MatrixRotationQuaternion(&turn, &o.rotation);
            const VECTOR3 back(0, -1, 0);
            Vec3TransformNormal(&forward, &back, &turn);
            ASSERT_NE(Place("zil_130_.rdf", o.position, o.rotation), nullptr);
        } else if (cut == "enemy") {
            const std::string number = o.name.substr(5);
            ASSERT_NE(Place("subaru" + number + "_enemy.rdf", o.position, o.rotation), nullptr) << o.name;
        } else if (cut == "gate" || cut == "grandstand" || cut == "tree" || cut == "pine" || cut == "armco") {
            ASSERT_NE(Place(cut + ".rdf", o.position, conjugate), nullptr) << o.name;
        }
    }
    ASSERT_GT(Vec3Length(&forward), 0.5f);

    // The chase camera: 7 behind and 2.5 above the car, looking a little ahead.
    const VECTOR3 up(0, 0, 1);
    camera.SetLookAt(player - forward * 7.0f + up * 2.5f, player + forward * 6.0f + up * 0.8f, up);
    camera.SetFieldOfView(ToRadian(60.0f));
    camera.SetFarPlane(200.0f);
    camera.BuildFrustum();
    SetCurrentCamera(&camera);
    render->SetLevelViews(&camera, &camera);
    GfxLight sun;
    sun.Type = GFXLIGHT_DIRECTIONAL;
    sun.Diffuse = COLORVALUE(1.0f, 1.0f, 1.0f, 0.0f);
    sun.Direction = VECTOR3(0.3f, 0.2f, -1.0f);
    Vec3Normalize(&sun.Direction, &sun.Direction);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(render->SubmitLight(sun));
        for (const auto& model : models)
            render->GetRootBlock()->SubmitRenderTree(model.get());
        Frame();
    }
    EXPECT_TRUE(SaveBackBuffer(render->GetDevice(), (kGame.parent_path() / "level1_start_frame.png").string(), "level 1"));
    const std::vector<uint32_t> pixels = Pixels();

    // The road fills the bottom of the picture; the land beside it is grass.
    int road = 0, grass = 0, sky = 0, paint = 0;
    for (int y = 520; y < 590; y += 5)
        for (int x = 160; x < 640; x += 20)
            road += RoadGrey(At(pixels, x, y)) ? 1 : 0;
    for (int y = 254; y < 290; y += 4)
        for (int x : {120, 160, 200})
            grass += Grass(At(pixels, x, y)) ? 1 : 0;
    for (int x = 0; x < 800; x += 20)
        sky += SkyBlue(At(pixels, x, 10)) ? 1 : 0;
    // The lorry's olive cab in the middle of the picture.
    for (int y = 280; y < 420; y += 4)
        for (int x = 340; x < 460; x += 4) {
            const uint32_t rgb = At(pixels, x, y);
            paint += (Green(rgb) > Blue(rgb) + 20 && Red(rgb) > 40 && Green(rgb) < 160) ? 1 : 0;
        }
    EXPECT_GT(road, 300) << "of 336 samples";
    EXPECT_GT(grass, 21) << "of 27 samples";
    EXPECT_GT(sky, 35) << "of 40 samples";
    EXPECT_GT(paint, 30);
}
