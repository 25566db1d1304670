#pragma once
// A race for the script function tests, on the level fixture of
// ScriptLevel.h (whose natives it keeps): the vehicles installed, so that
// the level's participants are CPPlayer with their cars, and a game folder
// written with the project's own writers:
//   level1  1000 units square, the road at height 0; the player at
//           (0, 0, 1) facing +x; three opponents at (-10, 5), (-20, -5) and
//           (-30, 5); the start posts; the mission checkpoints
//           "chk1_checkpoint" at (100, 0, 0) and "chk2_checkpoint" at
//           (200, 0, 0); the road rings about the origin
//   the car, the road, the shop and the shots of RaceFiles.h
//   Data\Interface\hud1024.int  the display layout (tests/scriptapi/data)
// The script "t" subscribes to "main"; the scripts "main" and "gamemenu" are
// listed too, and TestListen(name) starts one so that it keeps what it is
// sent (TestInbox(name) records it, "command|params" each).
//
// Rows load, start and delete the level with the game's own functions.
// Natives of the tests, registered above the game tables:
//   TestOpponent(i)                     the level's opponent i (from 1)
//   TestPlace(o, x, y, z[, heading])    places an object (heading in degrees from +x)
//   TestWindow(i, name)                 shown (true/false) and x, y; "missing"
//   TestText(i, field)                  the field's text; "missing"
//   TestCamera()      set, yaw, base pitch, field of view, its target, both
//                     views' field of view (radians), fixed view on
//   TestDefaultCamera()  pass 19's camera: fov, near, far, eye x y z, look-at x y z
//   TestDemoView()    the level's rolling view, real-time accumulator, side sign
//   TestMotionBlur()  on (0/1), amount
//   TestRacer(key, progress, round), TestRound(marker, round),
//   TestOpponentAt(key, x, y)           the race bookkeeping the panel and radar read
//   TestMarker()      the minimap's marker, the shown mission checkpoint, and
//                     whether mission checkpoint 1 is visible
//   TestGhost(car)    level 1's record was driven with that car (a time
//                     attack then loads its record car model)
//   TestBody(o)       its rigid body's velocity, angular momentum and position
//   TestVisible(o)    whether the object is visible and pickable
//   TestCar(p)        boost, boost capacity, the participant's throttle and
//                     steering, locked, rear lights, hand brake, stop lights,
//                     throttle held, its car's velocity x y z
//   TestFlags(p, f)   the participant's side flags
//   TestCarName(p, name), TestDamage(p, d), TestHit(p, value) (a shot's
//                     damage), TestLife(p, l), TestEngineHeat(p, t),
//                     TestMines(p, flag)   set what the race sets on a participant
//   TestRaceState(p)  life, damage, time bonus, death reported, wrecked
//   TestWeapons(p)    weapon slot, kind, firing, blocked, the mounted weapon's
//                     name, the weapon object's name, mine drop asked for
//   TestAmmunition(p, slot, load)
//   TestLiveShots()   the shots in flight: count, then the last one's name and
//                     launch point
//   TestRaceEnded(flag), TestMaxAbilities(), TestPlayerFiring()
//   TestTuning(p)     the renderer's tuning index; the car's ray inset,
//                     damping and pitch inertia
//   TestDebugLines()  the count of debug line ends, then the first two ends
//                     (x, y, z, colour)
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RaceFiles.h"
#include "ScriptLevel.h"
#include "interface/Interface.h"
#include "physics/CarHook.h"
#include "physics/PhysicData.h"
#include "physics/engine/RigidBody.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/LevelFileWriter.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "render/Camera.h"
#include "render/Render.h"
#include "script/ScriptObjects.h"
#include "vehicles/Player.h"
#include "vehicles/Shot.h"
#include "vehicles/ShotManager.h"
#include "vehicles/VehicleSeams.h"

// A script prelude: R(...) records its values with numbers rounded to four
// places (so single precision reads the same everywhere).
#define WITH_ROUNDING(body)                                                                                     \
    "local function R(...)\n"                                                                                  \
    "  local t, n = {...}, select('#', ...)\n"                                                                 \
    "  for i = 1, n do if type(t[i]) == 'number' then t[i] = math.floor(t[i] * 1e4 + 0.5) / 1e4 end end\n"    \
    "  Record(unpack(t, 1, n))\n"                                                                              \
    "end\n" body

namespace race_script
{
constexpr float kRingRadius = 300.0f;

using level_test::FacingHeading;

inline LevelFile RaceLevelFile()
{
    LevelFile file;
    file.lights.push_back(LevelLight());
    file.objects.push_back({"player", VECTOR3(0, 0, 1), FacingHeading(0.0f)});
    const float starts[3][2] = {{-10, 5}, {-20, -5}, {-30, 5}};
    for (int i = 0; i < 3; ++i)
        file.objects.push_back({"enemy" + std::to_string(i + 1), VECTOR3(starts[i][0], starts[i][1], 1), FacingHeading(0.0f)});
    file.objects.push_back({"stolb_start_left", VECTOR3(0, 8, 0)});
    file.objects.push_back({"stolb_start_right", VECTOR3(0, -8, 0)});
    file.objects.push_back({"chk1_checkpoint", VECTOR3(100, 0, 0)});
    file.objects.push_back({"chk2_checkpoint", VECTOR3(200, 0, 0)});
    file.splines = {level_test::CircleSpline("c_path", kRingRadius), level_test::CircleSpline("left", kRingRadius - 7.0f),
                    level_test::CircleSpline("right", kRingRadius + 7.0f)};
    return file;
}

class RaceScriptTest : public script_level::LevelScriptTest
{
protected:
    static constexpr int kNativesOrder = 1002;

    void SetUp() override
    {
        script_level::LevelScriptTest::SetUp();
        scriptList = "t t_system main\r\nmain t_system\r\ngamemenu t_system\r\n";
        WriteFile("Data/Scripts/main.lua", "");
        WriteFile("Data/Scripts/gamemenu.lua", "");
        RegisterScriptTable(kNativesOrder, kNatives);

        race_files::WriteRaceCarAndRoad([this](const std::string& path, const std::string& bytes) { WriteFile(path, bytes); });
        WriteLevel("level1", RaceLevelFile());
        std::ifstream hud(std::string(KOVRANT_TEST_DATA) + "/hud1024.int", std::ios::binary);
        std::stringstream layout;
        layout << hud.rdbuf();
        ASSERT_FALSE(layout.str().empty()) << "the display layout fixture is missing";
        WriteFile("Data/Interface/hud1024.int", layout.str());
    }

    void TearDown() override
    {
        UnregisterScriptTable(kNatives);
        script_level::LevelScriptTest::TearDown();
        shots.reset();
        SetCarHook(nullptr);
    }

    // Every run: the vehicles make the level's participants, the player's
    // car is the zil and its side the light one, the shop is read, and the
    // shot manager steps at its priority as in the program.
    void RaceWorld(ScriptWorld& world)
    {
        InstallVehicles();
        world.gameData->SetPlayerName("zil_130_");
        world.gameData->SetPlayerType(9);
        world.gameData->LoadShop();
        shots = std::make_unique<CPShotManager>();
        shots->SetPriority(CPShotManager::kPriority);
        world.kernel->AddTask(CPSmartPtr<IPTask>(shots.get()));
    }

    // The row's own preparation comes after the race's.
    void RunRows(std::span<const ScriptRow> rows)
    {
        for (ScriptRow row : rows) {
            const std::function<void(ScriptWorld&)> own = row.prepare;
            row.prepare = [this, own](ScriptWorld& w) {
                RaceWorld(w);
                if (own)
                    own(w);
            };
            ScriptApiTest::RunRows(std::span<const ScriptRow>(&row, 1));
        }
    }

    std::unique_ptr<CPShotManager> shots;

private:
    static CPInterface* Hud(lua_State* L)
    {
        auto* hud = ToScriptObjectAs<CPInterface>(L, 1);
        if (!hud)
            luaL_error(L, "the test needs an interface");
        return hud;
    }
    static void PushPoint(lua_State* L, const VECTOR3& p)
    {
        lua_pushnumber(L, p.x);
        lua_pushnumber(L, p.y);
        lua_pushnumber(L, p.z);
    }

    static int TestOpponent(lua_State* L)
    {
        const auto& participants = Level(L)->GetParticipants();
        const lua_Integer i = luaL_checkinteger(L, 1);
        PushScriptObject(L, i >= 1 && size_t(i) <= participants.size() ? participants[size_t(i - 1)] : nullptr);
        return 1;
    }
    static int TestPlace(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        if (!object)
            luaL_error(L, "no object to place");
        object->SetPosition(VECTOR3(float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3)),
                                    float(luaL_checknumber(L, 4))));
        if (!lua_isnoneornil(L, 5))
            object->SetOrientation(FacingHeading(float(luaL_checknumber(L, 5))));
        object->UpdateTransform();
        return 0;
    }

    static int TestWindow(lua_State* L)
    {
        const CPWindow* window = Hud(L)->FindWindow(luaL_checkstring(L, 2));
        if (!window) {
            lua_pushstring(L, "missing");
            return 1;
        }
        lua_pushboolean(L, window->IsVisible());
        lua_pushnumber(L, window->GetX());
        lua_pushnumber(L, window->GetY());
        return 3;
    }
    static int TestText(lua_State* L)
    {
        const SPTextField* field = Hud(L)->FindTextField(luaL_checkstring(L, 2));
        lua_pushstring(L, field ? field->text.c_str() : "missing");
        return 1;
    }
    static int TestCamera(lua_State* L)
    {
        CPLevel* level = Level(L);
        const CPCamera* camera = level->GetCamera();
        lua_pushnumber(L, level->GetCameraSet());
        lua_pushnumber(L, camera->GetYaw());
        lua_pushnumber(L, camera->GetBasePitch());
        lua_pushnumber(L, camera->GetFieldOfView());
        lua_pushnumber(L, camera->GetTargetFieldOfView());
        lua_pushnumber(L, camera->GetMainView()->GetFieldOfView());
        lua_pushnumber(L, camera->GetSecondView()->GetFieldOfView());
        lua_pushboolean(L, camera->IsFixedViewOn());
        return 8;
    }
    static int TestDefaultCamera(lua_State* L)
    {
        const CPRenderQueue::PassNode* pass = GetRender()->GetQueue().FindPass(19);
        const auto* camera = pass ? dynamic_cast<const CPPerspectiveCamera*>(pass->camera.Get()) : nullptr;
        if (!camera)
            return 0;
        lua_pushnumber(L, camera->GetFieldOfView());
        lua_pushnumber(L, camera->GetNearPlane());
        lua_pushnumber(L, camera->GetFarPlane());
        PushPoint(L, camera->GetEye());
        PushPoint(L, camera->GetTarget());
        return 9;
    }
    static int TestDemoView(lua_State* L)
    {
        const CPLevel* level = Level(L);
        lua_pushnumber(L, level->GetRollingView());
        lua_pushnumber(L, level->GetRealTimeAccumulator());
        lua_pushnumber(L, level->GetSideSign());
        return 3;
    }
    static int TestMotionBlur(lua_State* L)
    {
        lua_pushnumber(L, GetRender()->GetMotionBlurEnable());
        lua_pushnumber(L, GetRender()->GetMotionBlurAmount());
        return 2;
    }

    static int TestRacer(lua_State* L)
    {
        RacerRecord& record = GetGameData()->GetRacerTimes()[luaL_checkstring(L, 1)];
        record.progress = int32_t(luaL_checkinteger(L, 2));
        record.round = int32_t(luaL_checkinteger(L, 3));
        return 0;
    }
    static int TestRound(lua_State* L)
    {
        GetGameData()->SetRoundMarker(int32_t(luaL_checkinteger(L, 1)));
        GetGameData()->SetCurrentRound(int32_t(luaL_checkinteger(L, 2)));
        return 0;
    }
    static int TestOpponentAt(lua_State* L)
    {
        GetGameData()->GetAIPositions()[luaL_checkstring(L, 1)] =
            VECTOR2(float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3)));
        return 0;
    }
    static int TestMarker(lua_State* L)
    {
        CPLevel* level = Level(L);
        PushScriptObject(L, level->GetMiniMap() ? level->GetMiniMap()->GetMarker() : nullptr);
        PushScriptObject(L, level->GetShownMissionCheckpoint());
        const auto& checkpoints = level->GetMissionCheckpoints();
        lua_pushboolean(L, !checkpoints.empty() && checkpoints.front().object->IsVisible());
        return 3;
    }

    static int TestGhost(lua_State* L)
    {
        GetGameData()->GetLevelRecord(0)->ghostCar = luaL_checkstring(L, 1);
        return 0;
    }

    static int TestBody(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        auto* data = object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
        const RigidBody* body = data ? data->GetRigidBody() : nullptr;
        if (!body)
            return 0;
        PushPoint(L, body->GetLinearVelocity());
        PushPoint(L, body->GetAngularMomentum());
        PushPoint(L, body->GetPosition());
        return 9;
    }
    static int TestVisible(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        if (!object)
            luaL_error(L, "no object");
        lua_pushboolean(L, object->IsVisible());
        lua_pushboolean(L, object->IsPickable());
        return 2;
    }
    static int TestCar(lua_State* L)
    {
        auto* player = ToScriptObjectAs<CPPlayer>(L, 1);
        const CPCar* car = player ? player->GetCar() : nullptr;
        if (!car)
            luaL_error(L, "no car");
        lua_pushnumber(L, car->GetBoost());
        lua_pushnumber(L, car->GetBoostCapacity());
        lua_pushnumber(L, player->GetThrottle());
        lua_pushnumber(L, player->GetSteering());
        lua_pushboolean(L, player->IsLocked());
        lua_pushboolean(L, car->AreRearLightsOn());
        lua_pushboolean(L, car->IsHandbrakeOn());
        lua_pushboolean(L, car->AreStopLightsOn());
        lua_pushboolean(L, player->IsThrottleHeld());
        PushPoint(L, car->GetVelocity());
        return 12;
    }
    static int TestFlags(lua_State* L)
    {
        auto* participant = ToScriptObjectAs<IPParticipant>(L, 1);
        if (!participant)
            luaL_error(L, "no participant");
        participant->SetFlags(int32_t(luaL_checkinteger(L, 2)));
        return 0;
    }
    static CPPlayer* Car(lua_State* L)
    {
        auto* player = ToScriptObjectAs<CPPlayer>(L, 1);
        if (!player)
            luaL_error(L, "no car participant");
        return player;
    }
    static int TestCarName(lua_State* L)
    {
        Car(L)->SetCarName(luaL_checkstring(L, 2));
        return 0;
    }
    static int TestDamage(lua_State* L)
    {
        Car(L)->SetDamage(float(luaL_checknumber(L, 2)));
        return 0;
    }
    static int TestHit(lua_State* L)
    {
        Car(L)->AddDamage(float(luaL_checknumber(L, 2)));
        return 0;
    }
    static int TestLife(lua_State* L)
    {
        Car(L)->SetLife(float(luaL_checknumber(L, 2)));
        return 0;
    }
    static int TestEngineHeat(lua_State* L)
    {
        Car(L)->SetEngineTemperature(float(luaL_checknumber(L, 2)));
        return 0;
    }
    static int TestMines(lua_State* L)
    {
        Car(L)->SetHasMines(lua_toboolean(L, 2) != 0);
        return 0;
    }
    static int TestWeapons(lua_State* L)
    {
        const CPWeaponSet& weapons = Car(L)->GetWeapons();
        lua_pushnumber(L, weapons.GetSlot());
        lua_pushnumber(L, weapons.GetKind());
        lua_pushboolean(L, weapons.IsFiring());
        lua_pushboolean(L, weapons.IsBlocked());
        lua_pushstring(L, weapons.GetWeaponName().c_str());
        lua_pushstring(L, weapons.GetWeapon() ? weapons.GetWeapon()->GetName().c_str() : "");
        lua_pushboolean(L, Car(L)->IsMineFire());
        return 7;
    }
    static int TestAmmunition(lua_State* L)
    {
        Car(L)->GetWeapons().SetAmmunition(int32_t(luaL_checkinteger(L, 2)), float(luaL_checknumber(L, 3)));
        return 0;
    }
    static int TestLiveShots(lua_State* L)
    {
        const CPShotManager* manager = GetShotManager();
        const size_t count = manager ? manager->GetLiveCount() : 0;
        lua_pushnumber(L, double(count));
        if (count == 0)
            return 1;
        const CPShot* last = manager->GetLiveShot(count - 1);
        lua_pushstring(L, last->GetName().c_str());
        PushPoint(L, last->GetLaunchPosition());
        return 5;
    }
    static int TestRaceState(lua_State* L)
    {
        const CPPlayer* player = Car(L);
        lua_pushnumber(L, player->GetLife());
        lua_pushnumber(L, player->GetDamage());
        lua_pushnumber(L, player->GetTimeBonus());
        lua_pushboolean(L, player->IsDeathReported());
        lua_pushboolean(L, player->IsWrecked());
        return 5;
    }
    static int TestRaceEnded(lua_State* L)
    {
        Level(L)->SetRaceEnded(lua_toboolean(L, 1) != 0);
        return 0;
    }
    static int TestMaxAbilities(lua_State* L)
    {
        lua_pushnumber(L, GetGameData()->GetMaxAbilityCount());
        return 1;
    }
    static int TestPlayerFiring(lua_State* L)
    {
        lua_pushboolean(L, Level(L)->IsPlayerFiring());
        return 1;
    }
    static int TestTuning(lua_State* L)
    {
        lua_pushnumber(L, GetRender()->GetTuningIndex());
        auto* player = ToScriptObjectAs<CPPlayer>(L, 1);
        if (!player || !player->GetCar())
            return 1;
        const CarParams& params = player->GetCar()->GetParams();
        lua_pushnumber(L, params.rayInset);
        lua_pushnumber(L, params.damping);
        lua_pushnumber(L, params.inertionPitch);
        return 4;
    }
    static int TestDebugLines(lua_State* L)
    {
        const std::vector<CPVertex>& ends = GetRender()->GetDebugLines();
        lua_pushnumber(L, double(ends.size()));
        for (size_t i = 0; i < ends.size() && i < 2; ++i) {
            PushPoint(L, VECTOR3(ends[i].x, ends[i].y, ends[i].z));
            lua_pushnumber(L, ends[i].diffuse);
        }
        return 1 + 4 * int(ends.size() < 2 ? ends.size() : 2);
    }

    static int TestListen(lua_State* L)
    {
        CPSmartPtr<CPLuaScript> script = GetScriptManager()->FindScript(luaL_checkstring(L, 1));
        if (!script)
            luaL_error(L, "no script to listen with");
        script->Start();
        return 0;
    }
    static int TestInbox(lua_State* L)
    {
        CPSmartPtr<CPLuaScript> script = GetScriptManager()->FindScript(luaL_checkstring(L, 1));
        if (!script)
            luaL_error(L, "no script to read");
        int count = 0;
        while (script->SetNextCommand()) {
            std::string line = script->GetCurrentCommand()->name;
            for (const std::string& p : script->GetCurrentCommand()->params)
                line += "|" + p;
            luaL_checkstack(L, 1, "inbox");
            lua_pushstring(L, line.c_str());
            ++count;
        }
        return count;
    }

    static constexpr luaL_Reg kNatives[] = {
        {"TestOpponent", TestOpponent},
        {"TestPlace", TestPlace},
        {"TestWindow", TestWindow},
        {"TestText", TestText},
        {"TestCamera", TestCamera},
        {"TestDefaultCamera", TestDefaultCamera},
        {"TestDemoView", TestDemoView},
        {"TestMotionBlur", TestMotionBlur},
        {"TestRacer", TestRacer},
        {"TestRound", TestRound},
        {"TestOpponentAt", TestOpponentAt},
        {"TestMarker", TestMarker},
        {"TestGhost", TestGhost},
        {"TestBody", TestBody},
        {"TestVisible", TestVisible},
        {"TestCar", TestCar},
        {"TestFlags", TestFlags},
        {"TestCarName", TestCarName},
        {"TestDamage", TestDamage},
        {"TestHit", TestHit},
        {"TestLife", TestLife},
        {"TestEngineHeat", TestEngineHeat},
        {"TestMines", TestMines},
        {"TestRaceState", TestRaceState},
        {"TestWeapons", TestWeapons},
        {"TestAmmunition", TestAmmunition},
        {"TestLiveShots", TestLiveShots},
        {"TestRaceEnded", TestRaceEnded},
        {"TestMaxAbilities", TestMaxAbilities},
        {"TestPlayerFiring", TestPlayerFiring},
        {"TestTuning", TestTuning},
        {"TestDebugLines", TestDebugLines},
        {"TestListen", TestListen},
        {"TestInbox", TestInbox},
        {nullptr, nullptr},
    };
};

} // namespace race_script
