// The sound device on a loopback output: what comes out of the left and
// right channels for placed, attenuated, stopped, looping, pitched and
// moving buffers, and what the device refuses to make; and the device that
// plays to no output.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AudioListening.h"

using namespace audio_test;

namespace
{
class AudioDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = OpenLoopback();
        ASSERT_TRUE(device);
    }

    // The listener as the program places it at start-up: top +z, front -y.
    void PlaceStartupListener()
    {
        std::unique_ptr<PrimarySoundBuffer> primary;
        ASSERT_EQ(device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, &primary), S_OK);
        SoundListener* listener = nullptr;
        ASSERT_EQ(primary->GetListener(&listener), S_OK);
        Listener3DParameters p;
        p.top = VECTOR3(0, 0, 1);
        p.front = VECTOR3(0, -1, 0);
        ASSERT_EQ(listener->SetAllParameters(p), S_OK);
    }

    uint32_t PlayPosition(SoundBuffer& buffer)
    {
        uint32_t play = 0, write = 0;
        EXPECT_EQ(buffer.GetCurrentPosition(&play, &write), S_OK);
        return play;
    }

    std::unique_ptr<AudioDevice> device;
};
}

TEST_F(AudioDeviceTest, APlacedSoundComesFromItsSideOfTheStartupListener)
{
    PlaceStartupListener();
    struct Case
    {
        VECTOR3 position;
        const char* louder;  // "right", "left" or "even"
    };
    const Case cases[] = {
        {{10, 0, 0}, "right"},
        {{-10, 0, 0}, "left"},
        {{0, -10, 0}, "even"},  // straight ahead
        {{0, 0, 10}, "even"},   // overhead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.louder);
        auto buffer = MakeBuffer(*device, Tone(kRate), DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME);
        ASSERT_TRUE(buffer);
        Buffer3DParameters p;
        ASSERT_EQ(buffer->Get3DParameters(&p), S_OK);
        p.position = c.position;
        p.minDistance = 3.0f;
        p.maxDistance = 300.0f;
        ASSERT_EQ(buffer->Set3DParameters(p), S_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
        const Loudness heard = Measure(Render(*device, 4096), 512);
        ASSERT_GT(heard.left + heard.right, 0.01);
        const std::string side = heard.right > 2.0 * heard.left   ? "right"
                                 : heard.left > 2.0 * heard.right ? "left"
                                 : std::abs(heard.left - heard.right) < 0.1 * (heard.left + heard.right) ? "even"
                                                                                                        : "unclear";
        EXPECT_EQ(side, c.louder) << "left " << heard.left << " right " << heard.right;
    }
}

TEST_F(AudioDeviceTest, VolumeRunsFromSilentAtMinus10000ToFullAt0)
{
    auto measureAt = [&](int32_t volume) {
        auto buffer = MakeBuffer(*device, Tone(kRate));
        EXPECT_EQ(buffer->SetVolume(volume), S_OK);
        EXPECT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
        const std::vector<float> out = Render(*device, 4096);
        buffer.reset();
        return out;
    };
    const Loudness full = Measure(measureAt(0), 512);
    ASSERT_GT(full.left, 0.2);  // a tone at half scale, panned to the middle

    const std::vector<float> silent = measureAt(-10000);
    EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0.0f);
    EXPECT_EQ(*std::min_element(silent.begin(), silent.end()), 0.0f);

    const struct
    {
        int32_t volume;
        double gain;
    } cases[] = {{-600, 0.501}, {-2000, 0.1}, {-4000, 0.01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(Measure(measureAt(c.volume), 512).left / full.left, c.gain, c.gain * 0.05);
    }

    auto buffer = MakeBuffer(*device, Tone(100));
    ASSERT_EQ(buffer->SetVolume(-437), S_OK);
    for (int32_t refused : {1, -10001})
        EXPECT_EQ(buffer->SetVolume(refused), DSERR_INVALIDPARAM) << refused;
    int32_t volume = 0;
    ASSERT_EQ(buffer->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, -437);
}

TEST_F(AudioDeviceTest, StopKeepsThePositionAndPlayGoesOnFromIt)
{
    // 2000 frames: the first half positive, the second negative.
    auto buffer = MakeBuffer(*device, Levels(2000));
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    std::vector<float> out = Render(*device, 600);
    EXPECT_GT(FrameValue(out, 599), 0.1f);
    // Play while playing changes nothing.
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    uint32_t status = 0;
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    EXPECT_EQ(PlayPosition(*buffer), 1200u);

    ASSERT_EQ(buffer->Stop(), S_OK);
    EXPECT_EQ(PlayPosition(*buffer), 1200u);
    out = Render(*device, 300);
    EXPECT_EQ(Measure(out, 100).left, 0.0);

    // Resumed at frame 600: 400 more positive frames, then the negative half.
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    out = Render(*device, 600);
    EXPECT_GT(FrameValue(out, 350), 0.1f);
    EXPECT_LT(FrameValue(out, 450), -0.1f);

    // Stop, rewind, play: from the start again.
    ASSERT_EQ(buffer->Stop(), S_OK);
    ASSERT_EQ(buffer->SetCurrentPosition(0), S_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    out = Render(*device, 100);
    EXPECT_GT(FrameValue(out, 50), 0.1f);
}

TEST_F(AudioDeviceTest, ALoopingSoundLoopsAndAPlainOneEnds)
{
    for (uint32_t flags : {uint32_t(DSBPLAY_LOOPING), 0u}) {
        SCOPED_TRACE(flags);
        auto buffer = MakeBuffer(*device, Levels(500, 0.5f, false));
        ASSERT_EQ(buffer->Play(0, 0, flags), S_OK);
        const std::vector<float> out = Render(*device, 3000);
        uint32_t status = 0;
        ASSERT_EQ(buffer->GetStatus(&status), S_OK);
        if (flags) {
            EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
            for (size_t frame : {100, 700, 1499, 2600, 2999})
                EXPECT_GT(FrameValue(out, frame), 0.1f) << frame;
        } else {
            EXPECT_EQ(status, 0u);
            EXPECT_GT(FrameValue(out, 400), 0.1f);
            EXPECT_EQ(Measure(out, 600).left, 0.0);
        }
    }
}

TEST_F(AudioDeviceTest, AFrequencyOutsideTheRangeIsRefusedAndThePitchStays)
{
    auto buffer = MakeBuffer(*device, Tone(kRate));
    ASSERT_EQ(buffer->SetFrequency(2 * kRate), S_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    Render(*device, 1000);
    EXPECT_EQ(PlayPosition(*buffer), 2u * 2000u);  // twice the speed

    for (uint32_t refused : {99u, 100001u, 48u * kRate}) {
        EXPECT_EQ(buffer->SetFrequency(refused), DSERR_INVALIDPARAM) << refused;
        uint32_t hertz = 0;
        ASSERT_EQ(buffer->GetFrequency(&hertz), S_OK);
        EXPECT_EQ(hertz, 2 * kRate);
    }
    Render(*device, 1000);
    EXPECT_EQ(PlayPosition(*buffer), 2u * 4000u);

    ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), S_OK);
    Render(*device, 1000);
    EXPECT_EQ(PlayPosition(*buffer), 2u * 5000u);
}

TEST_F(AudioDeviceTest, CreationRefusesWhatTheOriginalDeviceRefused)
{
    auto pcm = [](uint16_t channels, uint32_t rate, uint16_t bits) { return WaveFormat::Pcm(channels, rate, bits); };
    WaveFormat extensiblePcm = pcm(1, kRate, 16);
    extensiblePcm.formatTag = WAVE_FORMAT_EXTENSIBLE;
    extensiblePcm.extra = {16, 0, 4, 0, 0, 0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    extensiblePcm.extraSize = 22;
    WaveFormat extensibleFloat = extensiblePcm;
    extensibleFloat.extra[6] = 0x03;
    WaveFormat adpcm = pcm(1, kRate, 4);
    adpcm.formatTag = 2;

    const uint32_t plain = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
    const uint32_t spatial = plain | DSBCAPS_CTRL3D;
    const struct
    {
        const char* name;
        WaveFormat format;
        uint32_t flags;
        uint32_t bytes;
        HRESULT expected;
    } cases[] = {
        {"mono 16-bit", pcm(1, kRate, 16), plain, 1000, S_OK},
        {"stereo 8-bit", pcm(2, 11025, 8), plain, 1000, S_OK},
        {"3D mono", pcm(1, kRate, 16), spatial, 1000, S_OK},
        {"extensible PCM", extensiblePcm, plain, 1000, S_OK},
        {"smallest size", pcm(1, kRate, 8), plain, 4, S_OK},
        {"size below 4", pcm(1, kRate, 8), plain, 3, DSERR_INVALIDPARAM},
        {"size above the limit", pcm(1, kRate, 8), plain, DSBSIZE_MAX + 1, DSERR_INVALIDPARAM},
        {"3D stereo", pcm(2, kRate, 16), spatial, 1000, DSERR_INVALIDPARAM},
        {"not PCM", adpcm, plain, 1000, DSERR_BADFORMAT},
        {"extensible float", extensibleFloat, plain, 1000, DSERR_BADFORMAT},
        {"24-bit", pcm(1, kRate, 24), plain, 1002, DSERR_BADFORMAT},
        {"no channels", pcm(0, kRate, 16), plain, 1000, DSERR_BADFORMAT},
        {"three channels", pcm(3, kRate, 16), plain, 1200, DSERR_BADFORMAT},
        {"rate 99", pcm(1, 99, 16), plain, 1000, DSERR_BADFORMAT},
        {"rate 100001", pcm(1, 100001, 16), plain, 1000, DSERR_BADFORMAT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundBufferDesc desc;
        desc.flags = c.flags;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        std::unique_ptr<SoundBuffer> buffer;
        EXPECT_EQ(device->CreateSoundBuffer(desc, &buffer), c.expected);
        EXPECT_EQ(buffer != nullptr, c.expected == S_OK);
        if (buffer) {
            EXPECT_EQ(buffer->Has3D(), c.flags == spatial);
        }
    }
}

TEST_F(AudioDeviceTest, BadParametersAreRefusedAndTheOldOnesStay)
{
    auto plain = MakeBuffer(*device, Tone(100));
    Buffer3DParameters p;
    EXPECT_EQ(plain->Get3DParameters(&p), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->Set3DParameters(p), DSERR_CONTROLUNAVAIL);

    auto spatial = MakeBuffer(*device, Tone(100), DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME);
    p.position = VECTOR3(1, 2, 3);
    ASSERT_EQ(spatial->Set3DParameters(p), S_OK);
    Buffer3DParameters bad[4] = {p, p, p, p};
    bad[0].position.x = NAN;
    bad[1].minDistance = 0.0f;
    bad[2].minDistance = 10.0f, bad[2].maxDistance = 5.0f;
    bad[3].mode = 7;
    for (const Buffer3DParameters& b : bad)
        EXPECT_EQ(spatial->Set3DParameters(b), DSERR_INVALIDPARAM);
    Buffer3DParameters kept;
    ASSERT_EQ(spatial->Get3DParameters(&kept), S_OK);
    EXPECT_EQ(kept.position.y, 2.0f);
    EXPECT_EQ(kept.minDistance, 1.0f);

    std::unique_ptr<PrimarySoundBuffer> primary;
    ASSERT_EQ(device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER, &primary), S_OK);
    SoundListener* listener = nullptr;
    EXPECT_EQ(primary->GetListener(&listener), DSERR_NOINTERFACE);
    EXPECT_EQ(primary->SetFormat(WaveFormat::Pcm(2, 50, 16)), DSERR_INVALIDPARAM);
    ASSERT_EQ(device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, &primary), S_OK);
    ASSERT_EQ(primary->GetListener(&listener), S_OK);
    Listener3DParameters l;
    l.front = VECTOR3(0, 0, 1);
    l.top = VECTOR3(0, 0, 2);  // parallel to the front
    EXPECT_EQ(listener->SetAllParameters(l), DSERR_INVALIDPARAM);
    l.top = VECTOR3(0, 0, 0);
    EXPECT_EQ(listener->SetAllParameters(l), DSERR_INVALIDPARAM);
}

TEST_F(AudioDeviceTest, AnOutputRateChangeKeepsTheBuffersAndTheirPitch)
{
    auto buffer = MakeBuffer(*device, Tone(kRate));
    std::unique_ptr<PrimarySoundBuffer> primary;
    ASSERT_EQ(device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER, &primary), S_OK);
    ASSERT_EQ(primary->SetFormat(WaveFormat::Pcm(2, 44100, 16)), S_OK);
    EXPECT_EQ(device->GetOutputFrequency(), 44100u);
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    Render(*device, 2000);  // 2000 output frames at 44100 are 1000 frames of the buffer
    EXPECT_EQ(PlayPosition(*buffer), 2u * 1000u);
}

TEST_F(AudioDeviceTest, BuffersThatOutliveTheirDeviceFailQuietly)
{
    auto buffer = MakeBuffer(*device, Tone(100));
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
    device.reset();
    uint32_t status = 0;
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_NODRIVER);
    EXPECT_EQ(buffer->Stop(), DSERR_NODRIVER);
    EXPECT_EQ(buffer->GetStatus(&status), DSERR_NODRIVER);
    EXPECT_EQ(buffer->SetVolume(0), DSERR_NODRIVER);
    EXPECT_EQ(status, 0u);
}

// The pitch heard from a 3D buffer follows the closing speed of listener and
// buffer along the line between them, held at half the speed of sound; the
// frequency the buffer reports stays the one asked for.
TEST_F(AudioDeviceTest, TheDopplerShiftFollowsTheClosingSpeedAndIsHeldAtHalfTheSpeedOfSound)
{
    std::unique_ptr<PrimarySoundBuffer> primary;
    ASSERT_EQ(device->CreatePrimaryBuffer(DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, &primary), S_OK);
    SoundListener* listener = nullptr;
    ASSERT_EQ(primary->GetListener(&listener), S_OK);
    constexpr double kTone = 1000.0;
    const struct
    {
        const char* name;
        VECTOR3 listenerVelocity;
        VECTOR3 sourceVelocity;  // the source is 10 m off on +x
        double frequencyRatio;
        double heard;  // times the tone
    } cases[] = {
        {"nothing moves", {}, {}, 1.0, 1.0},
        {"the listener closes at 90 m/s", {90, 0, 0}, {}, 1.0, 4.0 / 3.0},
        {"the listener draws away at 90 m/s", {-90, 0, 0}, {}, 1.0, 0.8},
        {"the source closes at 240 m/s, held at 180", {}, {-240, 0, 0}, 1.0, 2.0},
        {"the source draws away at 90 m/s", {}, {90, 0, 0}, 1.0, 0.8},
        {"both close at 45 m/s", {45, 0, 0}, {-45, 0, 0}, 1.0, 4.0 / 3.0},
        {"the listener crosses the line", {0, 90, 0}, {}, 1.0, 1.0},
        {"pitched to 1.5 and the listener closes at 90 m/s", {90, 0, 0}, {}, 1.5, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = MakeBuffer(*device, Tone(kRate, 0.5f, kTone),
                                 DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME);
        ASSERT_TRUE(buffer);
        const uint32_t asked = uint32_t(kRate * c.frequencyRatio);
        ASSERT_EQ(buffer->SetFrequency(asked), S_OK);
        Listener3DParameters l;
        l.velocity = c.listenerVelocity;
        Buffer3DParameters p;
        ASSERT_EQ(buffer->Get3DParameters(&p), S_OK);
        p.position = VECTOR3(10, 0, 0);
        p.velocity = c.sourceVelocity;
        // The one that moves is updated last, as the game moves the car or
        // the listener every frame.
        const bool listenerMoves = c.listenerVelocity != VECTOR3();
        if (!listenerMoves) {
            ASSERT_EQ(listener->SetAllParameters(l), S_OK);
        }
        ASSERT_EQ(buffer->Set3DParameters(p), S_OK);
        if (listenerMoves) {
            ASSERT_EQ(listener->SetAllParameters(l), S_OK);
        }
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), S_OK);
        EXPECT_NEAR(HeardFrequency(Render(*device, 8192), 1024) / kTone, c.heard, 0.005);
        uint32_t hertz = 0;
        ASSERT_EQ(buffer->GetFrequency(&hertz), S_OK);
        EXPECT_EQ(hertz, asked);
    }
}

// Where no output opens the device still plays in real time: a sound counts
// as playing at once, its position moves on, and it ends after its length.
TEST(SilentAudioDevice, ASoundPlaysInRealTimeAndEnds)
{
    std::unique_ptr<AudioDevice> device;
    ASSERT_EQ(AudioDevice::CreateSilent(&device), S_OK);
    EXPECT_TRUE(device->PlaysToNoOutput());
    EXPECT_FALSE(device->IsLoopback());
    std::vector<float> out(64);
    EXPECT_EQ(device->RenderSamples(out.data(), 32), DSERR_UNSUPPORTED);

    constexpr double kSeconds = 0.5;
    auto buffer = MakeBuffer(*device, Tone(size_t(kSeconds * kRate)));
    ASSERT_TRUE(buffer);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(buffer->Play(0, 0, 0), S_OK);
    uint32_t status = 0, play = 0, furthest = 0;
    ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    while (status == DSBSTATUS_PLAYING && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), S_OK);
        furthest = std::max(furthest, play);
        ASSERT_EQ(buffer->GetStatus(&status), S_OK);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 0u);
    EXPECT_GT(furthest, 0u);
    // Not faster than real time: the clock never runs ahead of the wall, and
    // after a stall it makes up at most a quarter of a second at once.
    EXPECT_GE(elapsed, kSeconds - 0.25);
}
