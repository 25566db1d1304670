// The video functions against the two real players: on a renderer drawing
// on the recording device the demo video plays into "video" and "video1";
// names that cannot be played leave the players stopped.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/gfx/Direct3D.h"
#include "platform/window/Window.h"
#include "render/AVIPlayer.h"
#include "render/MaterialManager.h"

#include "ScriptApiHarness.h"

namespace
{
// TestVideos(): whether the first player runs, whether it plays the sound,
// whether the second player runs.
int TestVideos(lua_State* L)
{
    CPAVIPlayer* first = GetAVIPlayer();
    CPAVIPlayer1* second = GetAVIPlayer1();
    lua_pushboolean(L, first && first->IsRunning());
    lua_pushboolean(L, first && first->WithSound());
    lua_pushboolean(L, second && second->IsRunning());
    return 3;
}
constexpr luaL_Reg kVideoTestTable[] = {{"TestVideos", TestVideos}, {nullptr, nullptr}};
constexpr int kTestOrder = 1001;

class VideoFunctionsTest : public ScriptApiTest
{
protected:
    void TearDown() override
    {
        world.reset();
        materials.reset();
        if (direct3d)
            direct3d->Release();
        direct3d = nullptr;
        window.reset();
        ScriptApiTest::TearDown();
    }

    // The demo video in the game folder and a started renderer, as start-up
    // has them before the scripts run.
    void StartRenderer(ScriptWorld& w)
    {
        std::ifstream in(std::filesystem::path(KOVRANT_GAME_DIR) / "Data" / "Video" / "demo.avi", std::ios::binary);
        ASSERT_TRUE(in) << "the game folder has no demo video";
        WriteFile("Data/Video/demo.avi",
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        PlatformWindowDesc desc;
        desc.width = screenWidth;
        desc.height = screenHeight;
        window = PlatformWindow::Create(desc, nullptr, true);
        w.kernel->SetMainWindow(window.get());
        if (!direct3d)
            direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::Recording);
        materials = std::make_unique<CPMaterialManager>();
        w.render->SetDirect3D(direct3d);
        ASSERT_TRUE(w.render->Start());
    }

    CPAVIPlayer player;
    CPAVIPlayer1 player1;
    std::unique_ptr<PlatformWindow> window;
    std::unique_ptr<CPMaterialManager> materials;
    GfxDirect3D* direct3d = nullptr;
};
} // namespace

TEST_F(VideoFunctionsTest, TheDemoVideoPlaysIntoEitherPlayerUntilStopped)
{
    auto start = [this](ScriptWorld& w) { StartRenderer(w); };
    const ScriptRow rows[] = {
        {"with its sound", "PlayVideo('demo.avi', true) Update() Record(TestVideos())", {"true|true|false"}, 2, nullptr,
         start},
        {"without", "PlayVideoNoSound('DEMO.AVI') Update() Record(TestVideos()) StopVideo() Update() Record(TestVideos())",
         {"true|false|false", "false|false|false"}, 3, nullptr, start},
        {"the second player, which StopVideo leaves alone",
         "PlayVideo1('demo.avi') Update() StopVideo() Update() Record(TestVideos()) StopVideo1() Update()"
         " Record(TestVideos())",
         {"false|false|true", "false|false|false"}, 4, nullptr, start},
    };
    RegisterScriptTable(kTestOrder, kVideoTestTable);
    RunRows(rows);
    UnregisterScriptTable(kVideoTestTable);
    EXPECT_EQ(log.find("cannot be played"), std::string::npos) << log;
}

TEST_F(VideoFunctionsTest, NamesThatCannotBePlayedLeaveThePlayersStopped)
{
    const ScriptRow rows[] = {
        {"a missing file", "PlayVideo('missing.avi') Record('on')", {"on"}, 1, "\"Data\\Video\\missing.avi\""},
        {"no name at all", "PlayVideo() Record('on')", {"on"}, 1, "no file is named"},
        {"a name leaving the game folder", "PlayVideoNoSound('..\\\\x.avi') Record('on')", {"on"}, 1,
         "outside the game folder"},
        {"the second player's name is required", "Record('before') PlayVideo1() Record('after')", {"before"}, 1,
         "PlayVideo1"},
        {"stopping idle players", "StopVideo() StopVideo1() Record('on')", {"on"}},
    };
    RunRows(rows);
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player1.IsRunning());
}
