// The sound and music script functions, against a loopback sound device the
// scripts render themselves (TestRender), with the music task in the kernel
// before the script, as in the program.
#include "AudioListening.h"
#include "ScriptApiHarness.h"
#include "platform/audio/SoundFileEncoder.h"
#include "platform/audio/RiffWave.h"
#include "sound/MusicScriptFunctions.h"
#include "sound/SoundBufferCache.h"

namespace
{
using Strings = std::vector<std::string>;

class SoundFunctionsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_previousLoopback = UseLoopbackAudioOutput(true);
        RegisterScriptTable(kEngineAdditionsOrder, GetMusicEngineFunctions());
        RegisterScriptTable(kSoundTestOrder, kSoundTestTable);
        MusicPlayerOptions options;
        options.bufferMilliseconds = 50;
        CPMusic::SetPlayerOptions(options);

        WriteWave("tone.wav", audio_test::Tone(audio_test::kRate));
        WriteWave("blip.wav", audio_test::Tone(500));
        WriteFile("Data/Sounds/Sounds.dat", "tone; tone.wav; 3d\r\nflat; tone.wav\r\nblip; blip.wav; 3d\r\n");
        WriteTrack("once.wav", 0.2, SoundFileType::Wav16);
        WriteTrack("loop.ogg", 0.2, SoundFileType::OggVorbis);
    }
    void TearDown() override
    {
        world.reset();
        CPMusic::SetPlayerOptions(MusicPlayerOptions());
        UnregisterScriptTable(kSoundTestTable);
        UnregisterScriptTable(GetMusicEngineFunctions());
        UseLoopbackAudioOutput(m_previousLoopback);
        ScriptApiTest::TearDown();
    }

    void WriteWave(const std::string& name, const std::vector<int16_t>& samples)
    {
        const std::vector<uint8_t> file =
            BuildWaveFile(WaveFormat::Pcm(1, audio_test::kRate, 16), samples.data(), samples.size() * 2);
        WriteFile("Data/Sounds/" + name, std::string(file.begin(), file.end()));
    }
    void WriteTrack(const std::string& name, double seconds, SoundFileType type)
    {
        const size_t frames = size_t(seconds * audio_test::kRate);
        std::vector<float> samples(frames * 2, 0.5f);
        std::vector<uint8_t> file;
        ASSERT_EQ(EncodeSoundFile(type, 2, int(audio_test::kRate), samples.data(), frames, &file), S_OK);
        WriteFile("Data/Music/" + name, std::string(file.begin(), file.end()));
    }

    // A world with the sound device up and the music task added, as start-up
    // leaves them.
    static void StartSound(ScriptWorld& w)
    {
        EXPECT_EQ(w.audio->Init(nullptr), S_OK);
        w.music->SetPriority(12);
        EXPECT_TRUE(w.kernel->AddTask(CPSmartPtr<IPTask>(w.music.get())));
    }

    // Runs the source as the script "main" (which "stop_music" goes to) for
    // that many passes, after the drain helper.
    Strings RunMain(const std::string& source, int passes)
    {
        world.reset();
        world = std::make_unique<ScriptWorld>();
        StartSound(*world);
        Records().clear();
        log.clear();
        WriteFile("Data/Scripts/main.lua", std::string(kDrainCommands) + source);
        WriteFile("Data/Scripts/list.dat", "main t_system\r\n");
        EXPECT_TRUE(world->scripts->LoadScriptList());
        CPLuaScript* script = world->scripts->FindScript("main").Get();
        EXPECT_NE(script, nullptr);
        if (!script)
            return {};
        script->SetPriority(20);
        EXPECT_TRUE(world->kernel->AddTask(CPSmartPtr<IPTask>(script)));
        RunPasses(passes);
        return Records();
    }

private:
    static constexpr int kSoundTestOrder = 1001;

    // TestRender(frames): mixes that many frames of the loopback output and
    // returns the loudness of their last quarter (both channels).
    static int TestRender(lua_State* L)
    {
        const uint32_t frames = uint32_t(lua_tonumber(L, 1));
        CNAudio* audio = GetAudio();
        if (!audio || !audio->GetDevice() || frames == 0)
            return 0;
        const std::vector<float> out = audio_test::Render(*audio->GetDevice(), frames);
        const audio_test::Loudness heard = audio_test::Measure(out, frames - frames / 4);
        lua_pushboolean(L, heard.left + heard.right > 0.05);
        return 1;
    }
    // TestSound(name): playing, looping, play position in bytes, volume,
    // x of the position and x of the velocity (nil for a name without sound).
    static int TestSound(lua_State* L)
    {
        CNAudio* audio = GetAudio();
        CPSmartPtr<CNSound> sound = audio ? audio->GetSound(lua_tostring(L, 1)) : CPSmartPtr<CNSound>();
        if (!sound)
            return 0;
        uint32_t status = 0, play = 0, write = 0;
        int32_t volume = 1;
        Buffer3DParameters p;
        sound->GetBuffer()->GetStatus(&status);
        sound->GetBuffer()->GetCurrentPosition(&play, &write);
        sound->GetBuffer()->GetVolume(&volume);
        sound->GetBuffer()->Get3DParameters(&p);
        lua_pushboolean(L, (status & DSBSTATUS_PLAYING) != 0);
        lua_pushboolean(L, (status & DSBSTATUS_LOOPING) != 0);
        lua_pushnumber(L, play);
        lua_pushnumber(L, volume);
        lua_pushnumber(L, p.position.x);
        lua_pushnumber(L, p.velocity.x);
        return 6;
    }
    // TestMusic(): loaded, running, the music volume the task keeps.
    static int TestMusic(lua_State* L)
    {
        CPMusic* music = GetMusic();
        lua_pushboolean(L, music && music->IsLoaded());
        lua_pushboolean(L, music && music->IsTrackRunning());
        lua_pushnumber(L, music ? music->GetVolume() : -1);
        return 3;
    }
    static constexpr luaL_Reg kSoundTestTable[] = {
        {"TestRender", TestRender},
        {"TestSound", TestSound},
        {"TestMusic", TestMusic},
        {nullptr, nullptr},
    };

    bool m_previousLoopback = false;
};

void StartSoundInRow(ScriptWorld& w)
{
    EXPECT_EQ(w.audio->Init(nullptr), S_OK);
}
}

TEST_F(SoundFunctionsTest, NamedSoundsPlayRestartAndStop)
{
    const ScriptRow rows[] = {
        {"a playing sound is restarted from its beginning",
         "PlaySpecialSound('flat') TestRender(1000)\n"
         "local _, _, before = TestSound('flat')\n"
         "PlaySpecialSound('flat') local playing, looping, after = TestSound('flat')\n"
         "Record(before, after, playing, looping)",
         {"2000|0|true|false"},
         1,
         nullptr,
         StartSoundInRow},
        {"stopping keeps the place, and the sound is no longer playing",
         "PlaySpecialSound('flat') TestRender(500) StopSpecialSound('flat')\n"
         "local _, _, at = TestSound('flat') TestRender(500)\n"
         "Record(IsSpecialSoundPlaying('flat'), at, (select(3, TestSound('flat'))))",
         {"false|1000|1000"},
         1,
         nullptr,
         StartSoundInRow},
        {"a short sound ends by itself",
         "PlaySpecialSound('blip') Record(IsSpecialSoundPlaying('blip')) TestRender(1000)\n"
         "Record(IsSpecialSoundPlaying('blip'))",
         {"true", "false"},
         1,
         nullptr,
         StartSoundInRow},
        {"a name without a sound does nothing",
         "PlaySpecialSound('nothing') StopSpecialSound('nothing') Record(IsSpecialSoundPlaying('nothing'))",
         {"false"},
         1,
         nullptr,
         StartSoundInRow},
        {"without a device nothing plays", "PlaySpecialSound('flat') Record(IsSpecialSoundPlaying('flat'))",
         {"false"}},
        {"the name is required", "Record('before') PlaySpecialSound() Record('after')", {"before"}, 1,
         "bad argument #1 to 'PlaySpecialSound'", StartSoundInRow},
    };
    RunRows(rows);
}

TEST_F(SoundFunctionsTest, PlaySpecialSound3DPlacesAndRestartsUnlessToldNot)
{
    const ScriptRow rows[] = {
        {"on a silent sound it starts it at the place and returns true",
         "Record(PlaySpecialSound3D('tone', 5, 0, 0)) local playing, looping, _, _, x = TestSound('tone')\n"
         "Record(playing, looping, x)",
         {"true", "true|false|5"},
         1,
         nullptr,
         StartSoundInRow},
        {"with no-restart on a playing sound it moves it and returns false",
         "PlaySpecialSound3D('tone', 1, 0, 0, true) TestRender(1000)\n"
         "Record(PlaySpecialSound3D('tone', 7, 0, 0, false, true))\n"
         "local playing, looping, at, _, x = TestSound('tone') Record(playing, looping, at, x)",
         {"false", "true|true|2000|7"},
         1,
         nullptr,
         StartSoundInRow},
        {"without it a playing sound starts again from the beginning",
         "PlaySpecialSound3D('tone', 1, 0, 0) TestRender(1000) Record(PlaySpecialSound3D('tone', 1, 0, 0, true))\n"
         "Record(select(3, TestSound('tone')), (select(2, TestSound('tone'))))",
         {"true", "0|true"},
         1,
         nullptr,
         StartSoundInRow},
        {"only a boolean loops: the number 1 does not",
         "PlaySpecialSound3D('tone', 0, 0, 0, 1) Record((select(2, TestSound('tone'))))",
         {"false"},
         1,
         nullptr,
         StartSoundInRow},
        {"a name without a sound returns true", "Record(PlaySpecialSound3D('nothing', 1, 2, 3, true))", {"true"}, 1,
         nullptr, StartSoundInRow},
    };
    RunRows(rows);
}

TEST_F(SoundFunctionsTest, UpdateSoundPositionTakesAVelocityOnlyWhenAllThreeAreGiven)
{
    const ScriptRow rows[] = {
        {"seven arguments", "UpdateSoundPosition('tone', 1, 2, 3, 4, 5, 6) Record(select(5, TestSound('tone')))",
         {"1|4"}, 1, nullptr, StartSoundInRow},
        {"six arguments", "UpdateSoundPosition('tone', 1, 2, 3, 4, 5) Record(select(5, TestSound('tone')))", {"1|0"},
         1, nullptr, StartSoundInRow},
        {"a velocity that is no number",
         "UpdateSoundPosition('tone', 1, 2, 3, 4, 'x', 6) Record(select(5, TestSound('tone')))", {"1|0"}, 1, nullptr,
         StartSoundInRow},
        {"a plain sound stays put", "UpdateSoundPosition('flat', 9, 9, 9) Record(select(5, TestSound('flat')))",
         {"0|0"}, 1, nullptr, StartSoundInRow},
        {"no name", "UpdateSoundPosition() Record('carried on')", {"carried on"}, 1, nullptr, StartSoundInRow},
    };
    RunRows(rows);
}

TEST_F(SoundFunctionsTest, StopSoundsSilencesEveryEffectButNotTheMusic)
{
    const Strings records = RunMain("PlayMusic('once.wav') Update()\n"
                                    "PlaySpecialSound('flat') PlaySpecialSound3D('tone', 0, 0, 0, true)\n"
                                    "local own = TestRender(1000)\n"
                                    "StopSounds()\n"
                                    "Record(IsSpecialSoundPlaying('flat'), IsSpecialSoundPlaying('tone'))\n"
                                    "Record(select(3, TestSound('flat')), (select(3, TestSound('tone'))))\n"
                                    "Record(select(2, TestMusic()), TestRender(1000))\n",
                                    3);
    // The table's sounds are new copies, not the loader's shared ones: they
    // stop where they are.
    EXPECT_EQ(records, Strings({"false|false", "2000|2000", "true|true"}));
}

TEST_F(SoundFunctionsTest, StopSoundsRewindsWhatTheLoaderBuilt)
{
    world.reset();
    world = std::make_unique<ScriptWorld>();
    StartSound(*world);
    CPSmartPtr<CNSound> own;
    world->audio->CreateSound(own, "tone.wav", 0, 0);
    ASSERT_TRUE(own);
    const Strings records = [&] {
        Records().clear();
        own->Play(0, 0);
        audio_test::Render(*world->audio->GetDevice(), 1000);
        LoadScript("StopSounds() Record('stopped')");
        RunPasses(1);
        return Records();
    }();
    EXPECT_EQ(records, Strings({"stopped"}));
    uint32_t play = 1, write = 0;
    ASSERT_EQ(own->GetBuffer()->GetCurrentPosition(&play, &write), S_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_FALSE(own->IsPlaying());
}

TEST_F(SoundFunctionsTest, TheVolumesAreTheSettingsAndReachTheSoundsAndTheMusic)
{
    const ScriptRow rows[] = {
        {"the sound volume",
         "Record(GetSoundVolume()) SetSoundVolume(0) Record(GetSoundVolume(), select(4, TestSound('tone')),"
         " (select(4, TestSound('blip'))))",
         {"0.5", "0|-7000|-7000"},
         1,
         nullptr,
         StartSoundInRow},
        {"kept as given outside the range, clamped for the sounds",
         "SetSoundVolume(2) Record(GetSoundVolume(), (select(4, TestSound('tone'))))",
         {"2|0"},
         1,
         nullptr,
         StartSoundInRow},
        {"the music volume", "Record(GetMusicVolume()) SetMusicVolume(0.25) Record(GetMusicVolume(), select(3, TestMusic()))",
         {"0.5", "0.25|0.25"}, 1, nullptr, StartSoundInRow},
        {"without a device the settings still change",
         "SetSoundVolume(0.75) SetMusicVolume(0.125) Record(GetSoundVolume(), GetMusicVolume())",
         {"0.75|0.125"}},
    };
    RunRows(rows);
}

TEST_F(SoundFunctionsTest, ATrackPlayedOnceEndsWithOneStopMusic)
{
    const Strings records = RunMain("PlayMusicNoLoop('once.wav')\n"
                                    "Record(GetMusicName(), TestMusic())\n"
                                    "for pass = 1, 12 do\n"
                                    "  local heard = TestRender(2048) drain()\n"
                                    "  if pass == 1 or pass == 6 then Record(pass, heard, TestMusic()) end\n"
                                    "  Update()\n"
                                    "end\n",
                                    13);
    EXPECT_EQ(records, Strings({"once.wav|true|true|0.5", "1|true|true|true|0.5", "stop_music|once.wav",
                                "6|false|false|false|0.5"}));
}

TEST_F(SoundFunctionsTest, PlayMusicLoopsUntilStoppedAndStoppingPostsNothing)
{
    // 0.2 s of track, about 0.09 s rendered a pass: five times round by pass 12.
    const Strings records = RunMain("PlayMusic('loop.ogg') Record(TestMusic())\n"
                                    "local heardLate = false\n"
                                    "for pass = 1, 14 do\n"
                                    "  Update()\n"
                                    "  local heard = TestRender(2048) drain()\n"
                                    "  if pass >= 10 and heard then heardLate = true end\n"
                                    "  if pass == 12 then Record(heardLate, TestMusic()) StopMusic() end\n"
                                    "  if pass == 14 then Record(heard, TestMusic(), GetMusicName()) end\n"
                                    "end\n"
                                    "Update() drain() Record(StopMusic == StopPlayingMusic)\n",
                                    17);
    EXPECT_EQ(records, Strings({"true|false|0.5", "true|true|true|0.5", "false|false|loop.ogg", "true"}));
}

TEST_F(SoundFunctionsTest, AMissingTrackPlaysNothingKeepsItsNameAndPostsNothing)
{
    const Strings records = RunMain("PlayMusicNoLoop('missing.ogg') Record(GetMusicName(), TestMusic())\n"
                                    "for pass = 1, 4 do Update() TestRender(2048) drain() end\n"
                                    "PlayMusic('..\\\\..\\\\outside.ogg') Record(GetMusicName(), TestMusic())\n"
                                    "PlayMusic(string.rep('x', 300)) Record(string.len(GetMusicName()), TestMusic())\n"
                                    "Update() drain() Record('end')\n",
                                    6);
    EXPECT_EQ(records, Strings({"missing.ogg|false|false|0.5", "..\\..\\outside.ogg|false|false|0.5",
                                "300|false|false|0.5", "end"}));
    EXPECT_NE(log.find("missing.ogg"), std::string::npos) << log;
    EXPECT_NE(log.find("outside the game folder"), std::string::npos) << log;
    EXPECT_NE(log.find("longer than 260"), std::string::npos) << log;
}
