// The streaming music player: loading, the end of a track, stopping and
// rewinding on a loopback device (rendered by the test), and playing on
// while the calling thread is blocked, on the real-time null output and on
// the device that plays to no output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AudioListening.h"
#include "platform/audio/MusicDecoder.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundFileEncoder.h"
#include "platform/system/FileIO.h"

using namespace audio_test;

namespace
{
class MusicPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/kovrant_music_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // A track of a constant level (so every rendered frame shows whether it
    // plays), written with libsndfile.
    std::string WriteTrack(const std::string& name, double seconds, SoundFileType type = SoundFileType::Wav16,
                           int channels = 2)
    {
        const size_t frames = size_t(seconds * kRate);
        std::vector<float> samples(frames * size_t(channels), 0.5f);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_EQ(EncodeSoundFile(type, channels, int(kRate), samples.data(), frames, &file, &error), S_OK) << error;
        const std::string path = (m_dir / name).string();
        EXPECT_EQ(WriteFileAtomically(path, file.data(), file.size()), S_OK);
        return path;
    }

    std::unique_ptr<MusicPlayer> MakePlayer(AudioDevice& device, int bufferMilliseconds = 50)
    {
        MusicPlayerOptions options;
        options.bufferMilliseconds = bufferMilliseconds;
        std::unique_ptr<MusicPlayer> player;
        EXPECT_EQ(device.CreateMusicPlayer(options, &player), S_OK);
        return player;
    }

    // Renders in steps of 256 frames, refilling after each, and counts the
    // end events on the way.
    int RenderAndCountEnds(AudioDevice& device, MusicPlayer& player, uint32_t frames, std::vector<float>* out = nullptr)
    {
        int ends = 0;
        for (uint32_t done = 0; done < frames; done += 256) {
            std::vector<float> part = Render(device, 256);
            if (out)
                out->insert(out->end(), part.begin(), part.end());
            player.Refill();
            int32_t code = 0;
            if (player.GetEvent(&code) == S_OK && code == EC_COMPLETE)
                ++ends;
        }
        return ends;
    }

    std::filesystem::path m_dir;
};

int32_t StateOf(MusicPlayer& player)
{
    int32_t state = -1;
    EXPECT_EQ(player.GetState(1, &state), S_OK);
    return state;
}
}

TEST_F(MusicPlayerTest, MissingAndUndecodableFilesLoadNothing)
{
    auto device = OpenLoopback();
    auto player = MakePlayer(*device);
    const std::string text = (m_dir / "notes.ogg").string();
    std::ofstream(text) << "this is no sound file";
    const std::string good = WriteTrack("Good.wav", 0.1);
    for (const std::string& bad : {(m_dir / "missing.ogg").string(), text, m_dir.string()}) {
        SCOPED_TRACE(bad);
        ASSERT_EQ(player->RenderFile(good), S_OK);
        std::string error;
        EXPECT_EQ(player->RenderFile(bad, &error), E_FAIL);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(player->IsLoaded());
        EXPECT_EQ(player->Run(), E_FAIL);
        int32_t code = 0;
        EXPECT_EQ(player->GetEvent(&code), E_ABORT);
    }
    // The game's paths: any letter case, "\" separators.
    const std::string gamePath = (m_dir / "GOOD.WAV").string();
    EXPECT_EQ(player->RenderFile(gamePath), S_OK);
}

TEST_F(MusicPlayerTest, ATrackPlaysToItsEndOnceAndStaysRunning)
{
    auto device = OpenLoopback();
    auto player = MakePlayer(*device);
    for (SoundFileType type : {SoundFileType::Wav16, SoundFileType::OggVorbis}) {
        SCOPED_TRACE(int(type));
        const std::string track = WriteTrack("track", 0.3, type, type == SoundFileType::Wav16 ? 2 : 1);
        ASSERT_EQ(player->RenderFile(track), S_OK);
        EXPECT_EQ(StateOf(*player), kMusicStopped);
        ASSERT_EQ(player->Run(), S_OK);
        EXPECT_EQ(StateOf(*player), kMusicRunning);
        std::vector<float> out;
        const int ends = RenderAndCountEnds(*device, *player, kRate, &out);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(StateOf(*player), kMusicRunning);  // still running after the end
        EXPECT_EQ(player->GetUnderrunCount(), 0);
        // Heard for its 0.3 s, then silence.
        EXPECT_GT(FrameValue(out, size_t(0.25 * kRate)), 0.2f);
        EXPECT_EQ(Measure(out, size_t(0.35 * kRate)).left, 0.0);
    }
}

TEST_F(MusicPlayerTest, StopKeepsThePlaceRewindGoesBackAndVolumeSilences)
{
    auto device = OpenLoopback();
    auto player = MakePlayer(*device);
    ASSERT_EQ(player->RenderFile(WriteTrack("long.wav", 2.0)), S_OK);
    ASSERT_EQ(player->Run(), S_OK);
    RenderAndCountEnds(*device, *player, 5120);
    const double played = player->GetPlayedSeconds();
    EXPECT_NEAR(played, 5120.0 / kRate, 0.01);

    ASSERT_EQ(player->Stop(), S_OK);
    EXPECT_EQ(StateOf(*player), kMusicStopped);
    std::vector<float> out = Render(*device, 512);
    EXPECT_EQ(Measure(out).left, 0.0);
    EXPECT_NEAR(player->GetPlayedSeconds(), played, 0.01);

    ASSERT_EQ(player->SetCurrentPosition(0.0), S_OK);
    EXPECT_EQ(player->GetPlayedSeconds(), 0.0);
    ASSERT_EQ(player->SetVolume(-10000), S_OK);
    ASSERT_EQ(player->Run(), S_OK);
    out.clear();
    RenderAndCountEnds(*device, *player, 2048, &out);
    EXPECT_EQ(Measure(out).left, 0.0);
    EXPECT_NEAR(player->GetPlayedSeconds(), 2048.0 / kRate, 0.01);

    ASSERT_EQ(player->SetVolume(0), S_OK);
    out.clear();
    RenderAndCountEnds(*device, *player, 2048, &out);
    EXPECT_GT(Measure(out, 1024).left, 0.2);
    EXPECT_EQ(player->SetVolume(1), E_INVALIDARG);
}

TEST_F(MusicPlayerTest, MusicPlaysOnWhileTheCallerIsBlocked)
{
    // The null output plays in real time, and so does the device that plays
    // to no output. The queue holds 4 x 60 ms, less than the block: only the
    // player's own thread can keep it filled.
    const struct
    {
        const char* name;
        HRESULT (*create)(std::unique_ptr<AudioDevice>*);
    } outputs[] = {{"the null output", &AudioDevice::Create}, {"no output", &AudioDevice::CreateSilent}};
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.name);
        std::unique_ptr<AudioDevice> device;
        ASSERT_EQ(output.create(&device), S_OK);
        ASSERT_FALSE(device->IsLoopback());
        auto player = MakePlayer(*device, 60);
        ASSERT_EQ(player->RenderFile(WriteTrack("long.ogg", 3.0, SoundFileType::OggVorbis)), S_OK);
        ASSERT_EQ(player->Run(), S_OK);
        // Blocked for longer than the queue lasts, however slowly the machine
        // runs the player: until 0.4 s have played (or 20 s went by).
        const auto start = std::chrono::steady_clock::now();
        auto waited = [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        while (player->GetPlayedSeconds() <= 0.4 && waited() < 20.0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double played = player->GetPlayedSeconds();
        EXPECT_GT(played, 0.4);
        EXPECT_LT(played, waited() + 0.1);
        EXPECT_EQ(player->GetUnderrunCount(), 0);
        EXPECT_EQ(StateOf(*player), kMusicRunning);
    }
}

TEST_F(MusicPlayerTest, APlayerOutlivingItsDeviceFailsQuietly)
{
    auto device = OpenLoopback();
    auto player = MakePlayer(*device);
    ASSERT_EQ(player->RenderFile(WriteTrack("t.wav", 0.5)), S_OK);
    ASSERT_EQ(player->Run(), S_OK);
    device.reset();
    EXPECT_FALSE(player->IsLoaded());
    EXPECT_EQ(player->RenderFile(WriteTrack("u.wav", 0.5)), DSERR_NODRIVER);
    EXPECT_EQ(player->Run(), E_FAIL);
}

// Files a player may drop in: a float WAV of many channels holding NaN and
// values past 1 streams its first two channels, NaN as silence and the rest
// clipped, every frame of the buffer asked for.
TEST_F(MusicPlayerTest, AWideFloatFileStreamsItsFirstTwoChannelsClipped)
{
    const uint16_t channels = 40;
    const uint32_t frames = 5000, rate = 22050;
    std::vector<float> samples(size_t(frames) * channels, 1.0f);
    for (uint32_t f = 0; f < frames; ++f) {
        samples[size_t(f) * channels] = f % 2 ? 2.5f : std::nanf("");
        samples[size_t(f) * channels + 1] = -0.5f;
    }
    auto u32 = [](std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = uint32_t(samples.size() * sizeof(float));
    std::string wav = "RIFF";
    u32(wav, 4 + 8 + 16 + 8 + dataBytes);
    wav += "WAVEfmt ";
    u32(wav, 16);
    u16(wav, 3);  // IEEE float
    u16(wav, channels);
    u32(wav, rate);
    u32(wav, rate * channels * 4);
    u16(wav, uint16_t(channels * 4));
    u16(wav, 32);
    wav += "data";
    u32(wav, dataBytes);
    wav.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    const std::string path = (m_dir / "wide.wav").string();
    ASSERT_EQ(WriteFileAtomically(path, wav.data(), wav.size()), S_OK);

    std::string error;
    std::unique_ptr<MusicDecoder> decoder = OpenMusicFile(path, &error);
    ASSERT_NE(decoder, nullptr) << error;
    ASSERT_EQ(decoder->GetChannels(), 2);
    std::vector<int16_t> out(size_t(frames) * 2 + 2, 123);
    ASSERT_EQ(decoder->Read(out.data(), frames + 1), frames);
    for (uint32_t f = 0; f < frames; ++f) {
        ASSERT_EQ(out[size_t(f) * 2], f % 2 ? 32767 : 0) << "frame " << f;
        ASSERT_EQ(out[size_t(f) * 2 + 1], -16384) << "frame " << f;
    }
    EXPECT_EQ(out[size_t(frames) * 2], 123) << "nothing written past what was read";
    EXPECT_EQ(decoder->Read(out.data(), 100), 0u);
}
