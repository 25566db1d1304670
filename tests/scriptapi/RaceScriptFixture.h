#pragma once
// A race for the script function tests: the singletons a level needs beside
// the script world (materials on a recording device, the model library,
// animations, particles), the physics binding and the vehicles (so the
// level's participants are CPPlayer with their cars), and a small game
// folder written with the project's own writers:
//   level1  1000 units square, a flat road at height 0; the player at
//           (0, 0, 1) facing +x; three opponents at (-10, 5), (-20, -5) and
//           (-30, 5); the start posts; the mission checkpoints
//           "chk1_checkpoint" at (100, 0, 0) and "chk2_checkpoint" at
//           (200, 0, 0); the road rings about the origin
//   the car "zil_130_" (the opponents "subaru1..3") of mass 100 with camera
//           sets of field of view 55, 65 and a fixed view 1.5 ahead, 1 up
//   Data\Interface\hud1024.int  the display layout (tests/scriptapi/data)
// The script "t" subscribes to "main"; the scripts "main" and "gamemenu" are
// listed too, and TestListen(name) starts one so that it keeps what it is
// sent (TestInbox(name) records it, "command|params" each).
//
// Natives of the tests, registered above the game tables:
//   TestInitLevel([name, single, timeAttack])  InitLevel, "level1" by default
//   TestStartLevel(), TestStopLevel(), TestDeleteLevel()
//   TestPlayer(), TestOpponent(i)       the level's player, opponent i (from 1)
//   TestPlace(o, x, y, z[, heading])    places an object (heading in degrees from +x)
//   TestWindow(i, name)                 shown (true/false) and x, y; "missing"
//   TestText(i, field)                  the field's text; "missing"
//   TestFit(w1, w2, w3, e1, e2, bumper, engine, armor, super, charges, mine)
//                                       the committed set-up
//   TestKills(n), TestTimeLimit(seconds)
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
//   TestLook(ex, ey, ez, tx, ty, tz)  the chase camera's main view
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

#include "ScriptApiHarness.h"
#include "interface/Interface.h"
#include "interface/RecordingMaterials.h"
#include "physics/CarHook.h"
#include "physics/PhysicData.h"
#include "physics/engine/RigidBody.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/LevelFileWriter.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "race/SplineRecord.h"
#include "render/Camera.h"
#include "render/Render.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFileWriter.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptObjects.h"
#include "vehicles/Player.h"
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
constexpr float kCarMass = 100.0f;

inline std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A quaternion turning the forward axis (-y) onto the heading in degrees from +x.
inline QUATERNION FacingHeading(float degrees)
{
    QUATERNION q;
    const VECTOR3 up(0, 0, 1);
    QuaternionRotationAxis(&q, &up, ToRadian(degrees + 90.0f));
    return q;
}

inline LevelSpline Ring(const std::string& name, float radius)
{
    LevelSpline spline;
    spline.name = name;
    for (const SplineSegment& s : MakeBezierCircle(radius, 8))
        spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
    return spline;
}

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
    file.splines = {Ring("c_path", kRingRadius), Ring("left", kRingRadius - 7.0f), Ring("right", kRingRadius + 7.0f)};
    return file;
}

// One triangle of a plain node with a part box of half-size 1 about its origin.
inline MeshFile BoxMesh()
{
    MeshNode node;
    node.name = "box";
    node.vertices.resize(3);
    node.vertices[1].x = 1;
    node.vertices[2].y = 1;
    node.indices = {0, 1, 2};
    node.boxes.push_back({VECTOR3(0, 0, 0), VECTOR3(1, 1, 1)});
    MeshFile mesh;
    mesh.roots = {node};
    return mesh;
}

// A flat square of 2000 units at height 0.
inline MeshFile RoadMesh()
{
    MeshNode node;
    node.name = "road";
    const float h = 1000.0f;
    const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (const auto& c : corners) {
        CPVertex v;
        v.x = c[0], v.y = c[1], v.nz = 1.0f;
        node.vertices.push_back(v);
    }
    node.indices = {0, 1, 2, 0, 2, 3};
    MeshFile mesh;
    mesh.roots = {node};
    return mesh;
}

// The car: a physics node with a body of mass 100 and one box shape.
inline MeshFile CarMesh()
{
    MeshNode node;
    node.name = "car";
    node.vertices.resize(3);
    node.vertices[1].x = 1;
    node.vertices[2].y = 1;
    node.indices = {0, 1, 2};
    node.body = MeshBody{1, 2, 0.5f, kCarMass};
    MeshShape shape;
    shape.sizeA = 1, shape.sizeB = 2, shape.sizeC = 0.5f;
    shape.mass = kCarMass;
    node.shapes.push_back(shape);
    MeshFile mesh;
    mesh.roots = {node};
    return mesh;
}

class RaceScriptTest : public ScriptApiTest
{
protected:
    static constexpr int kNativesOrder = 1002;

    void SetUp() override
    {
        ScriptApiTest::SetUp();
        scriptList = "t t_system main\r\nmain t_system\r\ngamemenu t_system\r\n";
        WriteFile("Data/Scripts/main.lua", "");
        WriteFile("Data/Scripts/gamemenu.lua", "");
        materials = std::make_unique<RecordingMaterials>();
        library = std::make_unique<CPRenderObjectManager>();
        animations = std::make_unique<CPAnimationManager>();
        particles = std::make_unique<CPParticlesManager>();
        InstallPhysicsBinding();
        InstallVehicles();
        RegisterScriptTable(kNativesOrder, kNatives);

        WriteFile("Data/Meshes/box.x", Bytes(MeshFileBytes(BoxMesh(), false)));
        WriteFile("Data/Meshes/road.x", Bytes(MeshFileBytes(RoadMesh(), false)));
        WriteFile("Data/Meshes/car.p3d", Bytes(MeshFileBytes(CarMesh(), true)));
        WriteFile("Data/Meshes/checkpoint.rdf", "model=box.x\r\n");
        WriteFile("Data/Meshes/road_phys1.rdf", "model=road.x\r\n");
        for (const char* car : {"zil_130_", "subaru1_enemy", "subaru2_enemy", "subaru3_enemy"})
            WriteFile(std::string("Data/Meshes/") + car + ".rdf", "model=car.p3d\r\ndescription=car.xml\r\n");
        WriteFile("Data/Descriptions/car.xml",
                  "<root>\n"
                  "<camera distance=\"7\" height=\"2\" angle=\"-0.3\" angle_div=\"4\" distance_div=\"5\" blur=\"0\""
                  " fov=\"55\" min=\"0\" max=\"30\"/>\n"
                  "<camera2 distance=\"9\" height=\"3\" angle=\"-0.4\" angle_div=\"6\" distance_div=\"7\" blur=\"0\""
                  " fov=\"65\"/>\n"
                  "<camera3 distance=\"1.5\" height=\"1\" blur=\"0\"/>\n"
                  "</root>\n");
        WriteFile("Data/Levels/level1.lvl", Bytes(LevelFileBytes(RaceLevelFile())));
        std::ifstream hud(std::string(KOVRANT_TEST_DATA) + "/hud1024.int", std::ios::binary);
        std::stringstream layout;
        layout << hud.rdbuf();
        ASSERT_FALSE(layout.str().empty()) << "the display layout fixture is missing";
        WriteFile("Data/Interface/hud1024.int", layout.str());
    }

    void TearDown() override
    {
        ClearLevel();
        UnregisterScriptTable(kNatives);
        ScriptApiTest::TearDown();
        SetParticipantFactory(nullptr);
        SetCarHook(nullptr);
        SetPhysicsDataFactory(nullptr);
        particles.reset();
        animations.reset();
        library.reset();
        materials.reset();
    }

    // The level goes while the world it uses lives.
    static void ClearLevel()
    {
        DeleteLevel();
        DeletePendingObjects();
    }

    // The game data of every run starts with the player car and the light side.
    static void RaceGameData(ScriptWorld& world)
    {
        world.gameData->SetPlayerName("zil_130_");
        world.gameData->SetPlayerType(9);
    }

    // Each row runs on a fresh world without a level; the row's own
    // preparation comes after the race's game data.
    void RunRows(std::span<const ScriptRow> rows)
    {
        for (ScriptRow row : rows) {
            ClearLevel();
            const std::function<void(ScriptWorld&)> own = row.prepare;
            row.prepare = [own](ScriptWorld& w) {
                RaceGameData(w);
                if (own)
                    own(w);
            };
            ScriptApiTest::RunRows(std::span<const ScriptRow>(&row, 1));
        }
        ClearLevel();
    }

    std::unique_ptr<RecordingMaterials> materials;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPParticlesManager> particles;

private:
    static CPLevel* Level(lua_State* L)
    {
        CPLevel* level = GetLevel();
        if (!level)
            luaL_error(L, "the test needs a level");
        return level;
    }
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

    static int TestInitLevel(lua_State* L)
    {
        InitLevel(luaL_optstring(L, 1, "level1"), lua_toboolean(L, 2) != 0, lua_toboolean(L, 3) != 0);
        return 0;
    }
    static int TestStartLevel(lua_State* L)
    {
        Level(L)->Start();
        return 0;
    }
    static int TestStopLevel(lua_State* L)
    {
        Level(L)->Stop();
        return 0;
    }
    static int TestDeleteLevel(lua_State*)
    {
        DeleteLevel();
        return 0;
    }
    static int TestPlayer(lua_State* L)
    {
        PushScriptObject(L, Level(L)->GetPlayer());
        return 1;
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
    static int TestFit(lua_State* L)
    {
        CarSetup setup;
        std::string* names[] = {&setup.weapon1, &setup.weapon2, &setup.weapon3, &setup.equipment1, &setup.equipment2,
                                &setup.bumper,  &setup.engine,  &setup.armor,   &setup.superWeapon};
        for (int i = 0; i < 9; ++i)
            *names[i] = luaL_optstring(L, i + 1, "");
        setup.superWeaponCount = int32_t(luaL_optinteger(L, 10, 0));
        setup.mine = luaL_optstring(L, 11, "");
        GetGameData()->CopyCarSetup(setup);
        GetGameData()->CommitPlayerRecord();
        return 0;
    }
    static int TestKills(lua_State* L)
    {
        GetGameData()->SetKills(int32_t(luaL_checkinteger(L, 1)));
        return 0;
    }
    static int TestTimeLimit(lua_State* L)
    {
        Level(L)->SetTimeLimit(float(luaL_checknumber(L, 1)));
        return 0;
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
    static int TestLook(lua_State* L)
    {
        CPPerspectiveCamera* view = Level(L)->GetCamera()->GetMainView();
        view->SetLookAt(VECTOR3(float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3))),
                        VECTOR3(float(luaL_checknumber(L, 4)), float(luaL_checknumber(L, 5)), float(luaL_checknumber(L, 6))),
                        VECTOR3(0, 0, 1));
        return 0;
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
        {"TestInitLevel", TestInitLevel},
        {"TestStartLevel", TestStartLevel},
        {"TestStopLevel", TestStopLevel},
        {"TestDeleteLevel", TestDeleteLevel},
        {"TestPlayer", TestPlayer},
        {"TestOpponent", TestOpponent},
        {"TestPlace", TestPlace},
        {"TestWindow", TestWindow},
        {"TestText", TestText},
        {"TestFit", TestFit},
        {"TestKills", TestKills},
        {"TestTimeLimit", TestTimeLimit},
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
        {"TestLook", TestLook},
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
