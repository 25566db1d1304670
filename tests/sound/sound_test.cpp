// The audio device's object, its sound table and loader, and the sounds:
// what a table line makes, the volume law, the 3D distances, the Doppler
// shift, bad files and what a game without a device does.
#include <cmath>

#include "SoundTestFixture.h"
#include "core/ArchiveBuilder.h"
#include "platform/audio/AudioDevice.h"
#include "sound/SoundBufferCache.h"

using namespace audio_test;

TEST(VolumeLaw, GoesFromSilentToFullAndClampsOutsideTheRange)
{
    const struct
    {
        float v;
        int32_t attenuation;
    } cases[] = {{1.0f, 0}, {0.5f, -437}, {0.25f, -2214}, {0.0f, -7000}, {0.9f, 0},
                 {1.5f, 0}, {3.0f, 0},    {-1.0f, -7000}, {NAN, -7000}};
    for (const auto& c : cases)
        EXPECT_EQ(VolumeToAttenuation(c.v), c.attenuation) << c.v;
}

TEST_F(SoundTest, EachTableLineGetsItsOwnSoundAndALaterLineOfANameWins)
{
    WriteWave("a.wav", Tone(1000));
    WriteWave("b.wav", Tone(500));
    auto audio = StartAudio("// name; file; mode\r\n"
                            "flat; a.wav\r\n"
                            "loud; a.wav; 3D\r\n"
                            "twice; a.wav; 2d\r\n"
                            "twice; b.wav; 3d\r\n"
                            "other; a.wav; 3d\r\n"
                            "\"quoted; name\"; b.wav; 3d\r\n");
    EXPECT_EQ(audio->GetSoundCount(), 5u);
    const struct
    {
        const char* name;
        int32_t mode;
        uint32_t bytes;
    } cases[] = {{"flat", 0, 2000}, {"loud", 1, 2000}, {"twice", 1, 1000}, {"other", 1, 2000}, {"quoted; name", 1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPSmartPtr<CNSound> sound = audio->GetSound(c.name);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->GetMode(), c.mode);
        EXPECT_EQ(sound->Has3DBuffer(), c.mode == 1);
        EXPECT_EQ(sound->GetDataSize(), c.bytes);
        EXPECT_EQ(sound->GetBaseFrequency(), kRate);
    }
    // Two names of one file are two buffers that play at once.
    CPSmartPtr<CNSound> loud = audio->GetSound("loud"), other = audio->GetSound("other");
    EXPECT_NE(loud.Get(), other.Get());
    loud->Play(0, DSBPLAY_LOOPING);
    other->Play(0, DSBPLAY_LOOPING);
    Render(*audio->GetDevice(), 256);
    EXPECT_TRUE(loud->IsPlaying() && other->IsPlaying());
    other->Stop();
    EXPECT_TRUE(loud->IsPlaying());
    EXPECT_FALSE(other->IsPlaying());

    // A name the table does not hold: null, and nothing kept of it.
    EXPECT_FALSE(audio->HasEntry("nothing"));
    EXPECT_FALSE(audio->GetSound("nothing"));
    EXPECT_FALSE(audio->HasEntry("nothing"));
    EXPECT_EQ(audio->GetSoundCount(), 5u);
}

TEST_F(SoundTest, ThreeDSoundsGetTheirDistancesAndPlainOnesStayPut)
{
    WriteWave("a.wav", Tone(1000));
    auto audio = StartAudio("flat; a.wav\r\nloud; a.wav; 3d\r\n");
    CPSmartPtr<CNSound> loud = audio->GetSound("loud"), flat = audio->GetSound("flat");
    Buffer3DParameters p;
    ASSERT_EQ(loud->GetBuffer()->Get3DParameters(&p), S_OK);
    EXPECT_EQ(p.minDistance, 3.0f);
    EXPECT_EQ(p.maxDistance, 300.0f);
    EXPECT_EQ(p.mode, DS3DMODE_NORMAL);

    audio->SetSoundPosition(loud, VECTOR3(1, 2, 3), VECTOR3(4, 5, 6));
    ASSERT_EQ(loud->GetBuffer()->Get3DParameters(&p), S_OK);
    EXPECT_EQ(p.position.z, 3.0f);
    EXPECT_EQ(p.velocity.x, 4.0f);
    audio->SetSoundDistances(loud, 1.0f, 50.0f);
    ASSERT_EQ(loud->GetBuffer()->Get3DParameters(&p), S_OK);
    EXPECT_EQ(p.maxDistance, 50.0f);

    // A plain sound has no 3D face: placing it changes nothing.
    audio->SetSoundPosition(flat, VECTOR3(1, 2, 3), VECTOR3());
    EXPECT_EQ(flat->GetBuffer()->Get3DParameters(&p), DSERR_CONTROLUNAVAIL);
    audio->SetSoundPosition(CPSmartPtr<CNSound>(), VECTOR3(1, 2, 3), VECTOR3());
    EXPECT_EQ(m_reports.find("DXError"), std::string::npos) << m_reports;
}

TEST_F(SoundTest, TheStartupListenerHearsASoundAtPlusXOnTheRight)
{
    WriteWave("a.wav", Tone(kRate));
    auto audio = StartAudio("loud; a.wav; 3d\r\n");
    // As the program places it: at the origin, top +z, front -y.
    audio->SetListenerPosition(VECTOR3(0, 0, 0), VECTOR3(0, 0, 0));
    audio->SetListenerOrientation(VECTOR3(0, 0, 1), VECTOR3(0, -1, 0));
    EXPECT_EQ(audio->GetListenerParameters().top.z, 1.0f);
    EXPECT_EQ(audio->GetListenerParameters().front.y, -1.0f);
    CPSmartPtr<CNSound> loud = audio->GetSound("loud");
    audio->SetSoundPosition(loud, VECTOR3(10, 0, 0), VECTOR3());
    loud->SetVolume(1.0f);
    loud->Play(0, DSBPLAY_LOOPING);
    const Loudness heard = Measure(Render(*audio->GetDevice(), 4096), 512);
    EXPECT_GT(heard.right, 0.01);
    EXPECT_GT(heard.right, 4.0 * heard.left);
}

// The listener rides the car: its velocity shifts what every 3D sound is
// heard at, on top of the pitch an engine sound sets, and the base frequency
// the pitch is reckoned from stays the file's.
TEST_F(SoundTest, TheDopplerShiftOfAMovingListenerRidesOnTopOfASoundsOwnPitch)
{
    WriteWave("engine.wav", Tone(kRate, 0.5f, 1000.0));
    auto audio = StartAudio("engine; engine.wav; 3d\r\n");
    audio->SetListenerOrientation(VECTOR3(0, 0, 1), VECTOR3(0, -1, 0));
    CPSmartPtr<CNSound> engine = audio->GetSound("engine");
    audio->SetSoundPosition(engine, VECTOR3(0, -20, 0), VECTOR3());
    engine->Play(0, DSBPLAY_LOOPING);
    auto heard = [&] { return HeardFrequency(Render(*audio->GetDevice(), 8192), 1024) / 1000.0; };

    audio->SetListenerPosition(VECTOR3(0, 0, 0), VECTOR3(0, -90, 0));  // towards the sound
    EXPECT_NEAR(heard(), 4.0 / 3.0, 0.005);
    engine->SetFrequencyRatio(1.5f);
    EXPECT_NEAR(heard(), 2.0, 0.005);
    EXPECT_EQ(engine->GetBaseFrequency(), kRate);
    // Playing again goes back to the base frequency; the shift stays.
    engine->Stop();
    engine->Play(0, DSBPLAY_LOOPING);
    EXPECT_NEAR(heard(), 4.0 / 3.0, 0.005);
    audio->SetListenerPosition(VECTOR3(0, 0, 0), VECTOR3(0, 90, 0));  // away from it
    EXPECT_NEAR(heard(), 0.8, 0.005);
    EXPECT_EQ(m_reports.find("DXError"), std::string::npos) << m_reports;
}

TEST_F(SoundTest, TheGlobalVolumeReachesEverySoundAndLaterOnes)
{
    WriteWave("a.wav", Tone(100));
    auto audio = StartAudio("one; a.wav\r\ntwo; a.wav; 3d\r\n");
    // Init applied the setting soundVolume (0.5).
    EXPECT_EQ(VolumeOf(audio->GetSound("one")), -437);
    CPSmartPtr<CNSound> one = audio->GetSound("one");
    one->SetVolume(1.0f);
    EXPECT_EQ(VolumeOf(one), 0);
    CNSound::SetGlobalVolume(0.5f);
    EXPECT_EQ(VolumeOf(one), -437);

    audio->SetSoundVolume(0.0f);
    EXPECT_EQ(soundVolume, 0.0f);
    for (const char* name : {"one", "two"})
        EXPECT_EQ(VolumeOf(audio->GetSound(name)), -7000) << name;
    CPSmartPtr<CNSound> later;
    audio->CreateSound(later, "a.wav", 0, 1);
    ASSERT_TRUE(later);
    EXPECT_EQ(VolumeOf(later), -7000);

    // Beyond the range: the setting keeps what was given, the sounds clamp.
    audio->SetSoundVolume(1.5f);
    EXPECT_EQ(soundVolume, 1.5f);
    EXPECT_EQ(VolumeOf(one), 0);
    EXPECT_EQ(m_reports.find("DXError"), std::string::npos) << m_reports;
}

TEST_F(SoundTest, TheLoaderSharesUnlessANewCopyIsAskedAndStopAllStopsWhatItShares)
{
    WriteWave("a.wav", Tone(kRate));
    auto audio = StartAudio("");
    CPSmartPtr<CNSound> first, shared, copy;
    audio->CreateSound(first, "a.wav", 1, 0);
    audio->CreateSound(shared, "a.wav", 1, 0);
    audio->CreateSound(copy, "a.wav", 1, 1);
    ASSERT_TRUE(first && copy);
    EXPECT_EQ(first.Get(), shared.Get());
    EXPECT_NE(first.Get(), copy.Get());
    EXPECT_EQ(audio->GetLoader()->Find("a.wav").Get(), first.Get());
    EXPECT_EQ(audio->GetLoader()->GetEntries().size(), 1u);

    first->Play(0, DSBPLAY_LOOPING);
    copy->Play(0, DSBPLAY_LOOPING);
    Render(*audio->GetDevice(), 256);
    CPSoundBufferCache::StopAll();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(copy->IsPlaying());  // its holder's alone
    EXPECT_TRUE(audio->GetLoader()->GetEntries().empty());

    // A shared sound deleted by its holder leaves the lists.
    audio->CreateSound(shared, "a.wav", 0, 0);
    ASSERT_EQ(audio->GetLoader()->GetEntries().size(), 1u);
    CNSound* mine = shared.Get();
    shared = nullptr;
    delete mine;
    EXPECT_TRUE(audio->GetLoader()->GetEntries().empty());
    EXPECT_EQ(CNSound::GetLiveList().size(), 2u);
}

TEST_F(SoundTest, BadFilesFailTheirSoundWithALineNamingTheFile)
{
    const std::vector<int16_t> samples = Tone(100);
    auto wave = [&](WaveFormat format) { return BuildWaveFile(format, samples.data(), samples.size() * 2); };
    WaveFormat adpcm = WaveFormat::Pcm(1, kRate, 16);
    adpcm.formatTag = 2;
    Bytes shortFormat = wave(WaveFormat::Pcm(1, kRate, 16));
    shortFormat[16] = 14;  // the format chunk says 14 bytes
    Bytes pastTheEnd = wave(WaveFormat::Pcm(1, kRate, 16));
    pastTheEnd[16] = 0xF0, pastTheEnd[17] = 0xFF;
    const struct
    {
        const char* file;
        Bytes bytes;
    } cases[] = {
        {"short_format.wav", shortFormat},
        {"past_the_end.wav", pastTheEnd},
        {"adpcm.wav", wave(adpcm)},
        {"no_channels.wav", wave(WaveFormat::Pcm(0, kRate, 16))},
        {"absurd_rate.wav", wave(WaveFormat::Pcm(1, 4000000, 16))},
        {"not_a_wave.wav", Text("hello")},
        {"empty_data.wav", BuildWaveFile(WaveFormat::Pcm(1, kRate, 16), nullptr, 0)},
    };
    std::string table;
    for (const auto& c : cases) {
        WriteFile(std::string("Data/Sounds/") + c.file, c.bytes);
        table += std::string(c.file) + "; " + c.file + "\r\n";
    }
    table += "missing; missing.wav\r\nescape; ..\\..\\secret.wav\r\n";
    WriteFile("secret.wav", wave(WaveFormat::Pcm(1, kRate, 16)));
    auto audio = StartAudio(table);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_TRUE(audio->HasEntry(c.file));
        EXPECT_FALSE(audio->GetSound(c.file));
        EXPECT_NE(m_reports.find(c.file), std::string::npos) << m_reports;
    }
    for (const char* name : {"missing", "escape"}) {
        EXPECT_FALSE(audio->GetSound(name)) << name;
    }
    EXPECT_NE(m_reports.find("missing.wav"), std::string::npos);
    EXPECT_NE(m_reports.find("secret.wav\" is not a file of the sound folder"), std::string::npos) << m_reports;
    EXPECT_TRUE(CNSound::GetLiveList().empty());
}

TEST_F(SoundTest, AWaveCutShortPlaysWhatItHolds)
{
    const std::vector<int16_t> samples = Levels(1000, 0.5f, false);
    Bytes file = BuildWaveFile(WaveFormat::Pcm(1, kRate, 16), samples.data(), samples.size() * 2);
    file.resize(file.size() - 1000);  // half the samples are gone
    WriteFile("Data/Sounds/cut.wav", file);
    auto audio = StartAudio("cut; cut.wav\r\n");
    CPSmartPtr<CNSound> cut = audio->GetSound("cut");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetDataSize(), 1000u);
    EXPECT_NE(m_reports.find("cut.wav\": the data chunk says 2000 bytes but the file holds 1000"), std::string::npos)
        << m_reports;
    cut->SetVolume(1.0f);
    cut->Play(0, 0);
    const std::vector<float> out = Render(*audio->GetDevice(), 1000);
    EXPECT_GT(FrameValue(out, 400), 0.1f);
    EXPECT_EQ(Measure(out, 550).left, 0.0);
}

TEST_F(SoundTest, SoundsAndTheirTableAreFoundInThePackArchives)
{
    const std::vector<int16_t> samples = Tone(100);
    const Bytes wave = BuildWaveFile(WaveFormat::Pcm(1, kRate, 16), samples.data(), samples.size() * 2);
    CPArchiveBuilder builder("Data");
    ASSERT_TRUE(builder.AddFile("Sounds\\packed.wav", wave.data(), wave.size()));
    ASSERT_TRUE(builder.AddFile("Sounds\\Sounds.dat", "packed; packed.wav; 3d\r\n"));
    Bytes archive;
    ASSERT_EQ(builder.Build(archive), S_OK);
    WriteFile("Data/game1.dat", archive);
    ASSERT_EQ(MountArchives(), S_OK);
    CNAudio audio;
    ASSERT_EQ(audio.Init(nullptr), S_OK);
    CPSmartPtr<CNSound> packed = audio.GetSound("packed");
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->GetDataSize(), 200u);
}

TEST_F(SoundTest, WithoutADeviceEverySoundCallIsANoOpReportedOnce)
{
    WriteWave("a.wav", Tone(100));
    CNAudio audio;  // Init never ran: no device, no loader
    CPSmartPtr<CNSound> sound;
    for (int i = 0; i < 3; ++i) {
        audio.CreateSound(sound, "a.wav", 1, 1);
        EXPECT_FALSE(sound);
    }
    EXPECT_FALSE(audio.GetSound("a"));
    audio.SetSoundPosition(sound, VECTOR3(1, 0, 0), VECTOR3());
    audio.SetListenerPosition(VECTOR3(1, 0, 0), VECTOR3());
    audio.SetSoundVolume(0.25f);
    EXPECT_EQ(soundVolume, 0.25f);
    size_t lines = 0;
    for (size_t at = m_reports.find("no sound device"); at != std::string::npos;
         at = m_reports.find("no sound device", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << m_reports;
}

TEST_F(SoundTest, AnUnreadableTableLeavesItEmptyQuietly)
{
    auto audio = std::make_unique<CNAudio>();
    EXPECT_EQ(audio->Init(nullptr), S_OK);
    EXPECT_EQ(audio->GetSoundCount(), 0u);
    EXPECT_TRUE(m_reports.empty()) << m_reports;
}
