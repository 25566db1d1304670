// The video players on the recording device, playing the demo video made by
// our own tool: the picture in "video" at open, along the play clock, at the
// end, looped and stopped; the texture's size, format and reuse; files that
// cannot be played; the volume.
#include "BuiltGameFiles.h"
#include "render/render_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../tools/makevideo/DemoPattern.h"
#include "AudioListening.h"
#include "platform/audio/MusicPlayer.h"
#include "render/AVIPlayer.h"
#include "render/TextureManager.h"

using render_test::LogLines;
using render_test::RenderTest;

namespace
{

class VideoPlayerTest : public RenderTest
{
protected:
    // The demo video, made once by the tool for all the tests.
    static const std::string& DemoBytes()
    {
        static const std::string bytes = [] {
            const std::string tool = std::string(KOVRANT_TOOLS_DIR) + "/makevideo";
            if (!std::filesystem::exists(tool))
                return std::string();
            const auto folder = std::filesystem::temp_directory_path() / ("kovrant_demo_" + std::to_string(::getpid()));
            if (std::system(("\"" + tool + "\" \"" + folder.string() + "\"").c_str()) != 0)
                return std::string();
            std::ifstream in(folder / "demo.avi", std::ios::binary);
            std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
            return read;
        }();
        return bytes;
    }

    void SetUp() override
    {
        ASSERT_TRUE(ToolIsBuilt("makevideo"));
        ASSERT_FALSE(DemoBytes().empty()) << "makevideo made no video";
        WriteFile("Data/Video/demo.avi", DemoBytes());
        ASSERT_TRUE(Start());
        for (CPVideoPlayer* p : {static_cast<CPVideoPlayer*>(&player), static_cast<CPVideoPlayer*>(&player1)})
            p->SetClock([this] { return now; });
    }
    void TearDown() override
    {
        SetVideoAudioDeviceSource(nullptr);
        screenBPP = m_savedBpp;
    }

    // Runs the player's task until the clock reads t, a game frame at a time.
    void PlayUntil(CPVideoPlayer& p, double t)
    {
        while (now < t - 1e-9 && !p.IsFinished()) {
            now = std::min(t, now + 1.0 / 30.0);
            p.Update();
        }
    }

    static GfxTexture* Entry(const char* name) { return GetTextureManager()->GetTexture(name)->GetTexture(); }

    // A texel of the texture as 0xRRGGBB, for both formats.
    static uint32_t Texel(GfxTexture* texture, int x, int y)
    {
        const GfxBaseTexture::Level* level = texture->GetLevel(0, 0);
        if (texture->GetFormat() == GFXFMT_R5G6B5) {
            uint16_t v = 0;
            std::memcpy(&v, level->data.data() + (size_t(y) * level->width + size_t(x)) * 2, 2);
            const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
            return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
        }
        uint32_t v = 0;
        std::memcpy(&v, level->data.data() + (size_t(y) * level->width + size_t(x)) * 4, 4);
        return v & 0xFFFFFFu;
    }

    // Whether the texture shows the demo's frame: near each edge between two
    // bars, and around the moving block. A frame earlier or later puts the
    // edges elsewhere.
    ::testing::AssertionResult ShowsFrame(GfxTexture* texture, int frame) const
    {
        if (!texture)
            return ::testing::AssertionFailure() << "no texture";
        GfxSurfaceDesc desc;
        texture->GetLevelDesc(0, &desc);
        const double sx = double(desc.Width) / demo_video::kWidth, sy = double(desc.Height) / demo_video::kHeight;
        std::vector<std::pair<int, int>> points;
        const int shift = (frame * demo_video::kBarScroll) % demo_video::kBarWidth;
        for (int edge = demo_video::kBarWidth - shift; edge < demo_video::kWidth; edge += demo_video::kBarWidth)
            for (int x : {edge - 4, edge + 3})
                if (x >= 2 && x < demo_video::kWidth - 2)
                    points.push_back({x, 45});
        const int left = demo_video::BlockLeft(frame);
        for (int x : {left + 4, left + demo_video::kBlockSize - 5, left - 5, left + demo_video::kBlockSize + 4})
            if (x >= 2 && x < demo_video::kWidth - 2)
                points.push_back({x, demo_video::kBlockTop + demo_video::kBlockSize / 2});
        for (auto [x, y] : points) {
            const uint32_t expected = demo_video::Pixel(frame, x, y) & 0xFFFFFFu;
            const uint32_t got = Texel(texture, int((x + 0.5) * sx), int((y + 0.5) * sy));
            for (int s = 0; s < 24; s += 8)
                if (std::abs(int((got >> s) & 0xFF) - int((expected >> s) & 0xFF)) > 64)
                    return ::testing::AssertionFailure() << "frame " << frame << " at (" << x << ", " << y << "): "
                                                         << std::hex << got << " instead of " << expected;
        }
        return ::testing::AssertionSuccess();
    }

    double now = 0.0;
    int m_savedBpp = screenBPP;
    CPAVIPlayer player;
    CPAVIPlayer1 player1;
};

} // namespace

TEST_F(VideoPlayerTest, AnOpenPutsTheFirstPictureIntoVideoAtOnceInTheScreensFormat)
{
    struct Case {
        int bpp;
        GfxFormat format;
    } cases[] = {{32, GFXFMT_X8R8G8B8}, {16, GFXFMT_R5G6B5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        screenBPP = c.bpp;
        ASSERT_EQ(player.OpenVideo("DEMO.AVI", true), S_OK);
        GfxTexture* texture = player.GetTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(Entry("video"), texture);
        EXPECT_EQ(GetTextureManager()->GetTexture("video")->GetName(), "VIDEO");
        EXPECT_EQ(texture->GetFormat(), c.format);
        // 160 x 120 fills a texture of the powers of two above it.
        EXPECT_EQ(player.GetVideoWidth(), 160);
        EXPECT_EQ(player.GetTextureWidth(), 256);
        EXPECT_EQ(player.GetTextureHeight(), 128);
        EXPECT_TRUE(ShowsFrame(texture, 0));
        EXPECT_EQ(Entry("video1"), nullptr) << "the second player's texture is its own";
    }
}

TEST_F(VideoPlayerTest, ThePictureFollowsThePlayClockAndTheEndIsReported)
{
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);
    player.SetPriority(400);
    ASSERT_TRUE(m_kernel->AddTask(CPSmartPtr<IPTask>(&player)));
    EXPECT_TRUE(player.IsRunning());
    GfxTexture* texture = player.GetTexture();
    for (int frame : {7, 15, 31}) {
        SCOPED_TRACE(frame);
        PlayUntil(player, (frame + 0.5) / demo_video::kFramesPerSecond);
        EXPECT_TRUE(ShowsFrame(texture, frame));
        EXPECT_FALSE(ShowsFrame(texture, frame + 2)) << "the check tells frames apart";
        EXPECT_FALSE(player.HasEnded());
    }
    // The last picture shows for its own time, then the play ends.
    PlayUntil(player, 2.98);
    EXPECT_FALSE(player.IsFinished());
    PlayUntil(player, 3.1);
    EXPECT_TRUE(player.HasEnded());
    EXPECT_TRUE(player.IsFinished()) << "the kernel takes it out at its next pass";
    EXPECT_EQ(player.GetStream().GetPictureCount(), demo_video::kFrameCount);
    EXPECT_EQ(Entry("video"), texture);
    EXPECT_TRUE(ShowsFrame(texture, demo_video::kFrameCount - 1));
    m_kernel->RemoveTask(&player);
}

TEST_F(VideoPlayerTest, ALoopingPlayStartsAgainAndAStoppedOneKeepsItsPicture)
{
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);
    player.SetLooping(true);
    ASSERT_TRUE(player.Start());
    PlayUntil(player, 3.0 + 4.5 / demo_video::kFramesPerSecond);
    EXPECT_FALSE(player.HasEnded());
    EXPECT_TRUE(player.IsRunning());
    EXPECT_TRUE(ShowsFrame(player.GetTexture(), 4));

    player.Stop();
    EXPECT_FALSE(player.IsRunning());
    EXPECT_FALSE(player.IsOpen());
    EXPECT_FALSE(player.HasEnded()) << "stopped, not played out";
    EXPECT_TRUE(ShowsFrame(Entry("video"), 4));
    EXPECT_FALSE(player.Start()) << "nothing to play until the next open";
}

TEST_F(VideoPlayerTest, AFileThatCannotBePlayedLeavesVideoAsItWas)
{
    const std::string& demo = DemoBytes();
    WriteFile("Data/Video/cut.avi", demo.substr(0, 300));
    WriteFile("Data/Video/text.avi", "not a video at all");
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {{"missing.avi", "does not exist"},
                 {"cut.avi", "cannot be played"},
                 {"text.avi", "AVI"},
                 {"..\\..\\demo.avi", "outside the game folder"},
                 {"/tmp/demo.avi", "outside the game folder"},
                 {"", "no file is named"}};
    for (bool afterAGoodOne : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + (afterAGoodOne ? " after a good open" : ""));
            CPAVIPlayer fresh;
            GfxTexture* before = nullptr;
            if (afterAGoodOne) {
                ASSERT_EQ(fresh.OpenVideo("demo.avi", true), S_OK);
                before = fresh.GetTexture();
            }
            LogLines log;
            EXPECT_EQ(fresh.OpenVideo(c.file, true), E_FAIL);
            EXPECT_EQ(log.Count(std::string("\"Data\\Video\\") + c.file + "\""), 1u);
            EXPECT_EQ(log.Count(c.reason), 1u);
            EXPECT_EQ(Entry("video"), before);
            EXPECT_FALSE(fresh.Start()) << "the kernel would not keep it";
        }
    }
    EXPECT_EQ(Entry("video"), nullptr) << "a player that goes takes its texture out of the entry";
}

TEST_F(VideoPlayerTest, NamesOfAnyLengthAndInTheGamesCodePagePlay)
{
    // Deeper than the 260 characters a path once had at most.
    std::string folders;
    for (int i = 0; i < 20; ++i)
        folders += "Folder_With_A_Long_Name_" + std::to_string(i) + "\\";
    std::string stored = folders;
    for (char& c : stored)
        c = c == '\\' ? '/' : c;
    WriteFile("Data/Video/" + stored + "demo.avi", DemoBytes());
    ASSERT_GT(folders.size(), 400u);
    EXPECT_EQ(player.OpenVideo(folders + "DEMO.avi", true), S_OK);

    // Stored in UTF-8, asked for in the game's single-byte code page.
    WriteFile("Data/Video/\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE.avi", DemoBytes());
    EXPECT_EQ(player1.OpenVideo("\xE2\xE8\xE4\xE5\xEE.avi"), S_OK);
    EXPECT_EQ(Entry("video1"), player1.GetTexture());
}

TEST_F(VideoPlayerTest, TheTextureIsKeptForTheSameSizeAndFormatAndTheEntryNeverHoldsAnOldOne)
{
    screenBPP = 32;
    ASSERT_EQ(player.OpenVideo("demo.avi", false), S_OK);
    GfxTexture* first = player.GetTexture();
    first->AddRef(); // so a new texture cannot land at the same address
    ASSERT_EQ(player.OpenVideo("demo.avi", false), S_OK);
    EXPECT_EQ(player.GetTexture(), first);

    screenBPP = 16;
    ASSERT_EQ(player.OpenVideo("demo.avi", false), S_OK);
    EXPECT_NE(player.GetTexture(), first);
    EXPECT_EQ(Entry("video"), player.GetTexture());
    EXPECT_EQ(first->GetRefCount(), 1u) << "neither the player nor the entry holds the old one";
    first->Release();
}

TEST_F(VideoPlayerTest, AVideoLargerThanTheTextureLimitIsScaledDown)
{
    GfxCaps caps;
    caps.MaxTextureWidth = 128;
    caps.MaxTextureHeight = 64;
    m_direct3d->SetCaps(caps);
    ASSERT_TRUE(Restart());
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);
    EXPECT_EQ(player.GetTextureWidth(), 128);
    EXPECT_EQ(player.GetTextureHeight(), 64);
    EXPECT_TRUE(ShowsFrame(player.GetTexture(), 0));
    m_direct3d->SetCaps(GfxCaps());
}

TEST_F(VideoPlayerTest, ACutCopyPlaysWhatItHoldsAndEnds)
{
    const std::string& demo = DemoBytes();
    WriteFile("Data/Video/half.avi", demo.substr(0, demo.size() / 2));
    ASSERT_EQ(player1.OpenVideo("half.avi"), S_OK);
    EXPECT_EQ(Entry("video1"), player1.GetTexture());
    ASSERT_TRUE(player1.Start());
    PlayUntil(player1, 4.0);
    EXPECT_TRUE(player1.HasEnded());
    EXPECT_GT(player1.GetStream().GetPictureCount(), 5);
    EXPECT_LT(player1.GetStream().GetPictureCount(), demo_video::kFrameCount);
}

TEST_F(VideoPlayerTest, TheSoundsVolumeFollowsTheSetting)
{
    struct Case {
        float volume;
        int32_t attenuation;
    } cases[] = {{1.0f, 0}, {0.5f, -437}, {0.0f, -7000}, {0.25f, -2214}, {-1.0f, -7000}, {2.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CPVideoPlayer::VolumeFor(c.volume), c.attenuation) << c.volume;

    const float saved = soundVolume;
    soundVolume = 0.5f;
    ASSERT_EQ(player.OpenVideo("demo.avi", false), S_OK);
    EXPECT_TRUE(player.WithSound());
    EXPECT_EQ(player.GetVolume(), -437);
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);
    EXPECT_FALSE(player.WithSound());
    EXPECT_EQ(player.GetVolume(), 0);
    ASSERT_EQ(player1.OpenVideo("demo.avi"), S_OK);
    EXPECT_TRUE(player1.WithSound());
    EXPECT_EQ(player1.GetVolume(), -437);
    soundVolume = saved;
}

TEST_F(VideoPlayerTest, ThePlayersAreReachedThroughTheirGlobalPointers)
{
    EXPECT_EQ(GetAVIPlayer(), &player);
    EXPECT_EQ(GetAVIPlayer1(), &player1);
    EXPECT_EQ(player.GetClassName(), "CPAVIPlayer");
    EXPECT_EQ(player1.GetClassName(), "CPAVIPlayer1");
}

TEST_F(VideoPlayerTest, TheSoundPlaysOnTheSoundDeviceWhileThePictureRuns)
{
    std::unique_ptr<AudioDevice> device = audio_test::OpenLoopback(demo_video::kSoundRate);
    ASSERT_TRUE(device);
    SetVideoAudioDeviceSource([&] { return device.get(); });
    const float saved = soundVolume;
    soundVolume = 1.0f;

    // Without sound asked for, none plays even with a device.
    ASSERT_EQ(player.OpenVideo("demo.avi", true), S_OK);
    EXPECT_FALSE(player.GetSound().IsOpen());

    ASSERT_EQ(player.OpenVideo("demo.avi", false), S_OK);
    ASSERT_TRUE(player.GetSound().IsOpen());
    EXPECT_GT(player.GetSound().GetQueuedFrames(), 0u) << "the queue is filled before the play starts";
    ASSERT_TRUE(player.Start());
    MusicPlayer* music = player.GetSound().GetPlayer();
    std::vector<float> heard;
    const uint32_t block = demo_video::kSoundRate / 10;
    for (int i = 0; i < 12; ++i) {
        music->Refill();
        const std::vector<float> part = audio_test::Render(*device, block);
        heard.insert(heard.end(), part.begin(), part.end());
        PlayUntil(player, now + 0.1);
    }
    // The tone, in the second half of what was heard.
    const size_t from = heard.size() / 4, to = heard.size() / 2;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += (audio_test::FrameValue(heard, i - 1) < 0) != (audio_test::FrameValue(heard, i) < 0);
    const double seconds = double(to - from) / demo_video::kSoundRate;
    EXPECT_NEAR(crossings, 2.0 * demo_video::kToneHertz * seconds, 12.0);
    EXPECT_GT(audio_test::Measure(heard, from, to).left, 0.05);

    // Stopped, the sound goes with the picture.
    player.Stop();
    EXPECT_FALSE(player.GetSound().IsOpen());
    const std::vector<float> after = audio_test::Render(*device, block);
    EXPECT_LT(audio_test::Measure(after).left, 0.001);
    soundVolume = saved;
}
