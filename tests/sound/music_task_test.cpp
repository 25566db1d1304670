// The music task without scripts: what Play, Start and Stop leave loaded and
// running, a second track replacing the first, and the refusals.
#include "SoundTestFixture.h"
#include "platform/audio/SoundFileEncoder.h"
#include "sound/Music.h"

using namespace audio_test;

namespace
{
class MusicTaskTest : public SoundTest
{
protected:
    void WriteTrack(const std::string& name, double seconds)
    {
        std::vector<float> samples(size_t(seconds * kRate), 0.5f);
        Bytes file;
        ASSERT_EQ(EncodeSoundFile(SoundFileType::Wav16, 1, int(kRate), samples.data(), samples.size(), &file), S_OK);
        WriteFile("Data/Music/" + name, file);
    }
};
}

TEST_F(MusicTaskTest, PlayLoadsStartRunsAndStopUnloads)
{
    WriteTrack("a.wav", 1.0);
    WriteTrack("b.wav", 1.0);
    CPMusic music;
    EXPECT_TRUE(music.Start());  // nothing loaded yet: the kernel's start
    EXPECT_TRUE(music.IsRunning());
    auto audio = StartAudio("");
    EXPECT_EQ(music.GetVolume(), 0.5f);  // the setting musicVolume, from Init

    music.Play("a.wav", false);
    EXPECT_TRUE(music.IsLoaded());
    EXPECT_FALSE(music.IsTrackRunning());
    EXPECT_TRUE(music.Start());
    EXPECT_TRUE(music.IsTrackRunning());
    Render(*audio->GetDevice(), 2048);
    music.GetPlayer()->Refill();
    EXPECT_GT(music.GetPlayer()->GetPlayedSeconds(), 0.05);

    // A second track replaces the first at once, loaded but not started.
    music.Play("b.wav", true);
    EXPECT_EQ(music.GetFileName(), "b.wav");
    EXPECT_TRUE(music.IsLoaded() && music.IsLooping());
    EXPECT_FALSE(music.IsTrackRunning());
    EXPECT_EQ(music.GetPlayer()->GetPlayedSeconds(), 0.0);
    EXPECT_EQ(Measure(Render(*audio->GetDevice(), 512)).left, 0.0);
    music.Update();  // a looping track is started by the next Update
    EXPECT_TRUE(music.IsTrackRunning());

    music.Stop();
    EXPECT_FALSE(music.IsLoaded());
    EXPECT_FALSE(music.IsTrackRunning());
    EXPECT_TRUE(music.IsRunning());  // the task stays in the kernel
    EXPECT_TRUE(music.Start());      // nothing loaded any more: nothing plays
    EXPECT_FALSE(music.IsTrackRunning());
    EXPECT_EQ(m_reports.find("DXError"), std::string::npos) << m_reports;
}

TEST_F(MusicTaskTest, RefusedPathsAndMissingFilesLoadNothingButKeepTheName)
{
    WriteTrack("a.wav", 0.5);
    WriteFile("secret.wav", ReadFile("Data/Music/a.wav"));
    auto audio = StartAudio("");
    CPMusic music;
    const struct
    {
        std::string file;
        const char* said;
    } cases[] = {
        {"missing.ogg", "RenderFile \"Data\\Music\\missing.ogg\""},
        {"..\\..\\secret.wav", "is outside the game folder"},
        {std::string(246, 'x') + ".wav", "longer than 260"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        music.Play("a.wav", false);
        ASSERT_TRUE(music.IsLoaded());
        m_reports.clear();
        music.Play(c.file, false);
        EXPECT_FALSE(music.IsLoaded());
        EXPECT_EQ(music.GetFileName(), c.file);
        EXPECT_TRUE(music.Start());
        EXPECT_FALSE(music.IsTrackRunning());
        EXPECT_NE(m_reports.find(c.said), std::string::npos) << m_reports;
    }
    // 260 characters in all are still taken.
    m_reports.clear();
    music.Play(std::string(245, 'x') + ".wav", false);
    EXPECT_EQ(m_reports.find("longer than"), std::string::npos);
}

TEST_F(MusicTaskTest, WithoutADeviceTheMusicIsSilentAndSaysSoOnce)
{
    WriteTrack("a.wav", 0.5);
    CPMusic music;
    CNAudio audio;  // never initialised: no device
    for (int i = 0; i < 3; ++i) {
        music.Play("a.wav", true);
        music.Update();
    }
    EXPECT_FALSE(music.IsLoaded());
    EXPECT_EQ(music.GetPlayer(), nullptr);
    EXPECT_EQ(music.GetFileName(), "a.wav");
    size_t lines = 0;
    for (size_t at = m_reports.find("no sound device"); at != std::string::npos;
         at = m_reports.find("no sound device", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << m_reports;
}
