// Participants and game objects moved, turned and pushed through the
// functions, copied and searched, taken out of the race, with their lights
// and the computer drivers' variants of the player functions.
#include "RaceScriptFixture.h"

#include "AudioListening.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/RiffWave.h"
#include "scene/MeshFileWriter.h"
#include "scene/ModelScriptFunctions.h"
#include "script/ScriptTables.h"

namespace
{
using race_script::RaceScriptTest;
using ParticipantFunctionsTest = RaceScriptTest;
}

TEST_F(ParticipantFunctionsTest, ObjectsAndTheirBodiesAreMovedAndTurned)
{
    RunRows(std::vector<ScriptRow>{
        {"SetPosition moves the object and its body; its box goes with it",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "local cx, cy, cz, x0, y0, z0, x1, y1, z1 = GetBBoxInfo(p)\n"
                       "R(cx - (x0 + x1) / 2, cy - (y0 + y1) / 2, cz - (z0 + z1) / 2)\n"
                       "SetPosition(p, 10, 20, 3) R(GetPosition(p)) R(select(7, TestBody(p)))\n"
                       "local mx, my = GetBBoxInfo(p) R(mx - cx, my - cy)\n"
                       "SetPosition(p, 0 / 0, 1, 1) SetPosition(p, 1, 1e300, 1) SetPosition(nil, 1, 1, 1) R(GetPosition(p))"),
         {"0|0|0", "10|20|3", "10|20|3", "10|20", "10|20|3"}},
        {"SetRotation turns about x first, then y, then z",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "SetRotation(p, 0, 0, math.pi / 2) R(GetPlayerDirection()) R(GetPlayerDirectionAI(p))\n"
                       "SetRotation(p, math.pi / 2, 0, math.pi / 2) R(GetPlayerDirection())\n"
                       "SetRotation(p, 0 / 0, 0, 0) SetRotation(nil, 0, 0, 0) R(GetPlayerDirection())"),
         {"1|0|0", "1|0|0", "0|0|-1", "0|0|-1"}},
        {"pushes on bodies: Jump on any object with a body, ApplyImpulse on a participant",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer()\n"
                       "R(GetObjectSpeed(p)) Jump(p, 0, 0, 500) R(GetObjectSpeed(p)) ApplyImpulse(p, 300, 0, 0)\n"
                       "R(GetObjectSpeed(p), (TestBody(p))) Jump(p, 0 / 0, 0, 0) ApplyImpulse(p, 1e300, 0, 0)\n"
                       "R(GetObjectSpeed(p), GetObjectSpeed(nil), GetObjectSpeed(CreateInterface('hud', 0)))"),
         {"0", "5", "5.831|3", "5.831|0|0"}},
        {"ThrowPlayer lifts a light-side car from behind, the zil half as much at twice the lever",
         WITH_ROUNDING("InitLevel('level1', false) local p, o = TestPlayer(), TestOpponent(1)\n"
                       "local function lift(c) local _, _, up, _, turn = TestBody(c) R(up, turn) end\n"
                       "ThrowPlayer(p) lift(p) ThrowPlayer(o) lift(o) TestFlags(o, 1) ThrowPlayer(o) lift(o)"),
         {"31.25|6250", "0|0", "62.5|6250"}},
    });
}

TEST_F(ParticipantFunctionsTest, CopiesBelongToTheLevelAndChildrenAreFoundByName)
{
    RunRows(std::vector<ScriptRow>{
        {"a copy of the level's car is the level's and goes with it",
         WITH_ROUNDING("InitLevel('level1', false) local copy = Clone(TestPlayer())\n"
                       "R(copy ~= nil, rawequal(copy, TestPlayer()), GetPosition(copy))\n"
                       "DeleteLevel() R(select('#', GetPosition(copy)), Clone(nil), Clone(globalObject))"),
         {"true|false|0|0|1", "0|nil|nil"}},
        {"without a level the model library keeps the copy; FindObject finds children by name",
         "local h = CreateInterface('hud', 0) local copy = Clone(h)\n"
         "Record(FindObject(copy, 'cursor') ~= nil, FindObject(h, 'nothing'), FindObject(nil, 'cursor'), FindObject(h, 5))\n"
         "SetObjectVisible(copy, false) Record(TestVisible(copy)) SetObjectVisible(copy, 1) Record(TestVisible(copy))\n"
         "SetObjectVisible(nil, false)",
         {"true|nil|nil|nil", "false|true", "true|true"}},
        {"FindObject without a name ends the script",
         "local h = CreateInterface('hud', 0) Record(FindObject(h, 'cursor') ~= nil) FindObject(h) Record('not reached')",
         {"true"}, 1, "bad argument #2 to 'FindObject'"},
    });
}

// A script keeps at most kMaxScriptModels copies and models; copies that
// went with their level no longer count.
TEST_F(ParticipantFunctionsTest, AScriptKeepsABoundedNumberOfCopies)
{
    RunRows(std::vector<ScriptRow>{
        {"copies past the bound are not made; once the level took its copies with it, more are",
         "InitLevel('level1', false) local p = TestPlayer() local made = 0\n"
         "for i = 1, 1100 do if Clone(p) then made = made + 1 end end Record(made, Clone(p))\n"
         "DeleteLevel() InitLevel('level1', false) Record(Clone(TestPlayer()) ~= nil)",
         {"1024|nil", "true"}, 1, "Script 't': Clone: a script keeps at most 1024 models and clones"},
    });
}

// What a copy holds counts against the script's memory before it is made,
// and is given back when the copy goes with its level.
TEST_F(ParticipantFunctionsTest, WhatCopiesHoldCountsAgainstTheScriptUntilTheyGo)
{
    RegisterScriptTable(kEngineAdditionsOrder, GetModelScriptFunctions());
    // A model of 50,000 vertices: about 5 MB once loaded.
    WriteFile("Data/Meshes/big.x", race_files::MeshText(race_files::TriangleMesh("big", 50000), false));
    WriteFile("Data/Meshes/big.rdf", "model=big.x\n");
    RunRows(std::vector<ScriptRow>{
        {"copies past the script's memory are refused; once their level took them, there is room again",
         "InitLevel('level1', false) local big = LoadRenderObject('big.rdf', 0) local copied, again = 0, 0\n"
         "for i = 1, 20 do if Clone(big) then copied = copied + 1 end end\n"
         "DeleteLevel() InitLevel('level1', false)\n"
         "for i = 1, 20 do if Clone(big) then again = again + 1 end end\n"
         "Record(copied >= 5 and copied <= 13, again == copied)",
         {"true|true"}, 1, "Script 't': Clone: the game would keep"},
    });
    UnregisterScriptTable(GetModelScriptFunctions());
}

TEST_F(ParticipantFunctionsTest, AKilledParticipantLeavesTheRaceAndLightsFollowTheBrakes)
{
    RunRows(std::vector<ScriptRow>{
        {"KillPlayer hides the participant, rays pass it and its body leaves the world",
         "InitLevel('level1', false) local o = TestOpponent(1) Record(TestVisible(o)) Record(select('#', TestBody(o)))\n"
         "KillPlayer(o) KillPlayer(o) KillPlayer(nil) Record(TestVisible(o)) Record(select('#', TestBody(o)), GetObjectSpeed(o))",
         {"true|true", "9", "false|false", "0|0"}},
        {"the hand brake, the foot brake and the stop lights; none while locked",
         "InitLevel('level1', false) local p = TestPlayer() local function lights() Record(select(6, TestCar(p))) end\n"
         "SetBrake(p, true) lights() SetBrake2(p, true) lights() SetStop(p, true) lights()\n"
         "SetBrake2(p, false) SetStop(p, false) lights() LockPlayer(true) SetBrake(p, true) lights()\n"
         "SetBrake(nil, true) SetStop(globalObject, true)",
         {"true|true|false|false|0|0|0", "true|false|false|false|0|0|0", "true|false|true|false|0|0|0",
          "false|false|false|false|0|0|0", "false|false|false|false|0|0|0"}},
        {"the drivers' variants: speed, direction, and nitro as a held throttle or no boost",
         WITH_ROUNDING("InitLevel('level1', false) local p, o = TestPlayer(), TestOpponent(2)\n"
                       "R(GetPlayerSpeedAI(o), GetPlayerDirectionAI(o)) PlayerNitro(5)\n"
                       "PlayerNitroAI(p, 5) R((TestCar(p)), (select(9, TestCar(p))))\n"
                       "PlayerNitroAI(p) R((TestCar(p)))\n"
                       "R(select('#', GetPlayerSpeedAI(nil)), select('#', GetPlayerDirectionAI(globalObject)))\n"
                       "PlayerNitroAI(nil, 5) PlayerNitroAI()"),
         {"0|1|0|0", "5|true", "0", "0|0"}},
    });
}

TEST_F(ParticipantFunctionsTest, DamageTakesLifeDownToZeroAndTellsOfTheDeathOnce)
{
    const std::string rounds = std::string(kDrainCommands) +
                               "TestListen('main') TestListen('gamemenu') InitLevel('level1', false) local p = TestPlayer()\n"
                               "local function inboxes() Record(TestInbox('main')) Record(TestInbox('gamemenu')) drain() end\n"
                               "TestLife(p, 25) Record(DamagePlayer(p, 10), TestRaceState(p)) inboxes()\n"
                               "Record(DamagePlayer(p, 15), TestRaceState(p)) inboxes()\n"
                               "Record(DamagePlayer(p, 1), TestRaceState(p)) inboxes()\n"
                               "Record(DamagePlayer(p, 1)) inboxes()\n"
                               "TestLife(p, 15) Record(DamagePlayer(p, 20), TestRaceState(p))\n"
                               "TestLife(p, 15) Record(DamagePlayer(p, 0 / 0), TestRaceState(p), DamagePlayer(nil, 5))";
    RunRows(std::vector<ScriptRow>{
        {"life 25: 10 warns, 15 leaves it at 0 and alive, more is death told once; 20 from 15 stops at 0",
         rounds.c_str(),
         {"true|15|0|0|false|false", "say_critical", "update_game_interface", "true|0|0|0|false|false", "",
          "update_game_interface", "false|0|0|0|true|false", "", "update_game_interface", "player_dead", "false", "",
          "update_game_interface", "false|0|0|0|true|false", "true|15|true"}},
    });
}

TEST_F(ParticipantFunctionsTest, RaceStateOfAParticipantAndItsHealthBar)
{
    RunRows(std::vector<ScriptRow>{
        {"time bonus, gloom, abilities and a respawn onto the road",
         WITH_ROUNDING("InitLevel('level1', false) local p, o = TestPlayer(), TestOpponent(1)\n"
                       "SetTimeBonus(p) R((select(3, TestRaceState(p)))) R(IsInGloom(p), IsInGloom(nil))\n"
                       "SetAbilitiesCountAI(o, 2.5) R(ActivateAbilitiesAI(o), select('#', ActivateAbilitiesAI(nil)))\n"
                       "Spawn(p) local x, y = GetPosition(p) R(math.abs(math.sqrt(x * x + y * y) - 300) < 10)\n"
                       "SetTimeBonus(nil) Spawn(nil) SetAbilitiesCountAI(nil, 1)"),
         {"4", "false|false", "2|0", "true"}},
        {"the health bar: on the screen ahead of the camera, narrower with damage; behind it, none",
         WITH_ROUNDING("InitLevel('level1', false) local p = TestPlayer() TestLookFrom(-10, 0, 2, 0, 0, 1)\n"
                       "local x, y, w = GetHelthBarCoord(p) R(x > 0 and x < 640, y > 0 and y < 480, w)\n"
                       "TestDamage(p, 50) R(select(3, GetHelthBarCoord(p)))\n"
                       "TestLookFrom(10, 0, 2, 20, 0, 1) R(GetHelthBarCoord(p)) R(GetHelthBarCoord(nil))\n"
                       "DeleteLevel() R(select('#', GetHelthBarCoord(p)))"),
         {"true|true|47.0013", "23.5007", "-100|-100|0", "-100|-100|0", "0"}},
    });
}

TEST_F(ParticipantFunctionsTest, WeaponSlotsStepOverEmptyOnesAndTheWeaponInHandFires)
{
    RunRows(std::vector<ScriptRow>{
        {"the slots the set-up fills, stepped either way with a wrap; a lone weapon stays; none at all is -1",
         "SetCarInfo('lgun', '', 'plasma') CommitCarSettings() InitLevel('level1', false) local p = TestPlayer()\n"
         "local function slot() Record(TestWeapons(p)) end\n"
         "slot() SetNextWeapon(p) slot() SetNextWeapon(p) slot() SetPrevWeapon(p) slot()\n"
         "SetCarInfo('', 'rlauncher') CommitCarSettings() SetNextWeapon(p) slot() SetNextWeapon(p) slot()\n"
         "SetCarInfo() CommitCarSettings() SetPrevWeapon(p) slot() SetNextWeapon(nil) SetPrevWeapon(globalObject)",
         {"0|9|false|false|||false", "2|5|false|false|plasma|plasma|false", "0|0|false|false|lgun|lgun|false",
          "2|5|false|false|plasma|plasma|false", "1|4|false|false|rlauncher|rlauncher|false",
          "1|4|false|false|rlauncher|rlauncher|false", "-1|9|false|false|||false"}},
        {"the fire switch needs a slot and a weapon not blocked; an empty load blocks it",
         "SetCarInfo('lgun', 'plasma') CommitCarSettings() InitLevel('level1', false) local p = TestPlayer()\n"
         "SetNextWeapon(p) SetPrevWeapon(p) SetShot(p, true) Record((select(3, TestWeapons(p))))\n"
         "SetShot(p, false) Record((select(3, TestWeapons(p)))) TestAmmunition(p, 1, 0) SetNextWeapon(p)\n"
         "SetShot(p, true) Record(select(3, TestWeapons(p)))\n"
         "SetCarInfo() CommitCarSettings() SetNextWeapon(p) SetShot(p, true) Record((select(3, TestWeapons(p))))",
         {"true", "false", "false|true|plasma|plasma|false", "false"}},
        {"a participant armed: the weapon in hand fires its shot at the point it is aimed at",
         "SetCarInfo('lgun') CommitCarSettings() InitLevel('level1', false) local p = TestPlayer()\n"
         "SetPrevWeapon(p) SetShot(p, true) SetWeaponPos(50, 0, 1) Record(TestLiveShots())",
         {"1|trasser11|0|0|1.5"}},
        {"SetCurrentWeapon takes any part of the participant by name; mines drop only when carried",
         "InitLevel('level1', false) local p = TestPlayer() SetCurrentWeapon(p, 'plasma')\n"
         "Record(select(6, TestWeapons(p))) SetCurrentWeapon(p, 'nothing') Record(select(6, TestWeapons(p)))\n"
         "SetMineShot(p, true) Record((select(7, TestWeapons(p)))) TestMines(p, true) SetMineShot(p, true)\n"
         "Record((select(7, TestWeapons(p)))) SetMineShot(p, false) Record((select(7, TestWeapons(p))))\n"
         "SetCurrentWeapon(nil, 'plasma') SetMineShot(nil, true) SetShot(nil, true)",
         {"plasma|false", "|false", "false", "true", "false"}},
        {"SetCurrentWeapon without a name ends the script",
         "InitLevel('level1', false) SetCurrentWeapon(TestPlayer(), 'lgun') Record('set') SetCurrentWeapon(TestPlayer())\n"
         "Record('not reached')",
         {"set"}, 1, "bad argument #2 to 'SetCurrentWeapon'"},
    });
}

// With a sound device (a loopback one) and the two sounds in the table.
TEST_F(ParticipantFunctionsTest, AStepToAnotherSlotSoundsAsAChangeAndOneThatStaysAsNone)
{
    const bool loopback = UseLoopbackAudioOutput(true);
    const std::vector<int16_t> tone = audio_test::Tone(audio_test::kRate);
    const std::vector<uint8_t> wave = BuildWaveFile(WaveFormat::Pcm(1, audio_test::kRate, 16), tone.data(), tone.size() * 2);
    WriteFile("Data/Sounds/tone.wav", std::string(wave.begin(), wave.end()));
    WriteFile("Data/Sounds/Sounds.dat", "change_weapon; tone.wav\r\nundo_weapon; tone.wav\r\n");
    RunRows(std::vector<ScriptRow>{
        {"change_weapon for a new slot, undo_weapon for the same",
         "SetCarInfo('lgun', '', 'plasma') CommitCarSettings() InitLevel('level1', false) local p = TestPlayer()\n"
         "local function sounds() Record(IsSpecialSoundPlaying('change_weapon'), IsSpecialSoundPlaying('undo_weapon')) end\n"
         "SetNextWeapon(p) sounds() StopSounds() SetCarInfo('', 'rlauncher') CommitCarSettings() SetNextWeapon(p)\n"
         "StopSounds() SetNextWeapon(p) sounds()",
         {"true|false", "false|true"}, 1, nullptr,
         [](ScriptWorld& w) { EXPECT_EQ(w.audio->Init(nullptr), S_OK); }},
    });
    UseLoopbackAudioOutput(loopback);
}

TEST_F(ParticipantFunctionsTest, NullAndWrongObjectsGiveNoResult)
{
    RunRows(std::vector<ScriptRow>{
        {"nil, a script, an interface where a participant is due, a destroyed object, numbers and tables",
         "InitLevel('level1', false) local gone = Clone(TestPlayer()) DeleteLevel() local h = CreateInterface('hud', 0)\n"
         "local counts = {}\n"
         "for _, bad in ipairs({globalObject, gone, 0, {}, 'x'}) do\n"
         "  counts[#counts + 1] = select('#', GetPosition(bad)) + select('#', GetBBoxInfo(bad))\n"
         "  SetPosition(bad, 1, 2, 3) SetRotation(bad, 1, 2, 3) ApplyImpulse(bad, 1, 2, 3) Jump(bad, 1, 2, 3)\n"
         "  ThrowPlayer(bad) KillPlayer(bad) SetBrake(bad, true) SetStop(bad, true) SetObjectVisible(bad, false)\n"
         "end\n"
         "ApplyImpulse(h, 1, 2, 3) ThrowPlayer(h) KillPlayer(h) SetBrake(h, true) SetBrake2(h, true)\n"
         "Record(table.concat(counts, ' '), GetPosition(h))",
         {"0 0 0 0 0|0|0|0"}},
    });
}
