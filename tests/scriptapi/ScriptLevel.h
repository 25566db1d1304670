#pragma once
// Levels for the script function tests. The fixture writes a small level,
// "level1", into the scratch game folder with the project's own writers
// (level file, meshes, model descriptions); rows load it with InitLevel like
// the game's scripts. Natives of the tests' own, registered above the game
// tables, read and set what no game function reads or sets:
//   TestLevel()              "none", or the state and the name ("loaded level1")
//   TestPlayer()             the level's player
//   TestPlacePlayer(x, y, z) moves the player the camera follows
//   TestSetLevelValue(what, v)  "speed", "heading" or "checkpoint" (time left)
//   TestLevelObject(i)       level object i (1: the barrier, 2: the crate)
//   TestShowCheckpoint()     shows the first mission checkpoint; hands it back
//   TestPosition(o)          x, y, z of an object
//   TestParentMatrix(o)      its parent matrix's _11, _12, _41 and _42, to 0.001
//   TestShots()              the player's shots: count, x, y, z, target
//   TestLookFrom(ex, ey, ez, tx, ty, tz)  places the level camera's main view
//                            (field of view 60 degrees)
//   TestPiece(i)             centre x, y, z and angle of centre-path piece i
//   TestAnimated()           an object with the animations "idle" and "jump"
//   TestAnimation(o)         the animation that object plays
//   TestDeadObject()         an object that no longer lives
//
// level1 (1000 units square): the player at (0, 0, 1) facing +x, the start
// posts, a barrier box (half-size 1) at (0, 0, 5), a crate with a body at
// (-50, 0, 3), the mission checkpoint "chk1_checkpoint" at (100, 0, 0), the
// enemy sources "near" (30, 0, 1), "far" (40, 0, 1) and "edge" (25, 0, 1),
// and the three road rings about the origin (radius 300, 293, 307).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScriptApiHarness.h"
#include "race/Camera.h"
#include "race/LevelFixture.h"
#include "race/Level.h"
#include "race/LevelFileWriter.h"
#include "race/Spline.h"
#include "scene/AnimatedObject.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFile.h"
#include "scene/MeshFileWriter.h"
#include "script/ScriptObjects.h"

namespace script_level
{
constexpr float kRingRadius = 300.0f;

inline std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

using level_test::FacingHeading;

inline LevelFile TestLevelFile(int opponents = 0)
{
    LevelFile file;
    file.lights.push_back(LevelLight());
    file.objects.push_back({"player", VECTOR3(0, 0, 1), FacingHeading(0.0f)});
    for (int i = 1; i <= opponents; ++i)
        file.objects.push_back({"enemy" + std::to_string(i), VECTOR3(-5.0f * float(i), 3, 1), FacingHeading(0.0f)});
    file.objects.push_back({"stolb_start_left", VECTOR3(0, 8, 0)});
    file.objects.push_back({"stolb_start_right", VECTOR3(0, -8, 0)});
    file.objects.push_back({"barrier", VECTOR3(0, 0, 5)});
    file.objects.push_back({"crate", VECTOR3(-50, 0, 3)});
    file.objects.push_back({"chk1_checkpoint", VECTOR3(100, 0, 0)});
    file.objects.push_back({"src_near", VECTOR3(30, 0, 1)});
    file.objects.push_back({"src_far", VECTOR3(40, 0, 1)});
    file.objects.push_back({"src_edge", VECTOR3(25, 0, 1)});
    file.splines = {level_test::CircleSpline("c_path", kRingRadius), level_test::CircleSpline("left", kRingRadius - 7.0f),
                    level_test::CircleSpline("right", kRingRadius + 7.0f)};
    return file;
}

// A mesh of one triangle with a part box of half-size 1 about its origin;
// as a physics mesh its root has a body of mass 10.
inline std::string BoxMeshBytes(bool withBody)
{
    MeshNode node = MakeBoxedTriangleNode("box", 1);
    if (withBody) {
        node.body = MeshBody{1, 1, 1, 10};
        MeshShape shape;
        shape.sizeA = shape.sizeB = shape.sizeC = 1;
        shape.mass = 10;
        node.shapes.push_back(shape);
    }
    MeshFile mesh;
    mesh.roots = {node};
    return Bytes(MeshFileBytes(mesh, withBody));
}

class LevelScriptTest : public ScriptApiTest
{
protected:
    static constexpr int kNativesOrder = 1001;

    void SetUp() override
    {
        ScriptApiTest::SetUp();
        RegisterScriptTable(kNativesOrder, kNatives);
        WriteFile("Data/Meshes/box.x", BoxMeshBytes(false));
        WriteFile("Data/Meshes/crate.p3d", BoxMeshBytes(true));
        for (const char* model : {"barrier", "checkpoint"})
            WriteFile(std::string("Data/Meshes/") + model + ".rdf", "model=box.x\r\n");
        WriteFile("Data/Meshes/crate.rdf", "model=crate.p3d\r\n");
        WriteLevel("level1", TestLevelFile());
    }
    void TearDown() override
    {
        world.reset();
        UnregisterScriptTable(kNatives);
        ScriptApiTest::TearDown();
    }

    void WriteLevel(const std::string& name, const LevelFile& file)
    {
        WriteFile("Data/Levels/" + name + ".lvl", Bytes(LevelFileBytes(file)));
    }

    // A number as Lua prints it.
    static std::string LuaNumber(double value)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.14g", value);
        return text;
    }

    // The level, or the script ends with an error.
    static CPLevel* Level(lua_State* L)
    {
        CPLevel* level = GetLevel();
        if (!level)
            luaL_error(L, "the test needs a level");
        return level;
    }

private:
    static IPParticipant* Player(lua_State* L)
    {
        IPParticipant* player = Level(L)->GetCameraTarget();
        if (!player)
            luaL_error(L, "the test needs a player");
        return player;
    }
    static VECTOR3 Point(lua_State* L, int first)
    {
        return VECTOR3(float(luaL_checknumber(L, first)), float(luaL_checknumber(L, first + 1)),
                       float(luaL_checknumber(L, first + 2)));
    }

    static int TestLevel(lua_State* L)
    {
        CPLevel* level = GetLevel();
        if (!level) {
            lua_pushstring(L, "none");
            return 1;
        }
        const char* states[] = {"empty", "loaded", "running", "stopped"};
        lua_pushfstring(L, "%s %s", states[int(level->GetState())], level->GetLevelName().c_str());
        return 1;
    }
    static int TestPlayer(lua_State* L)
    {
        PushScriptObject(L, Level(L)->GetPlayer());
        return 1;
    }
    static int TestPlacePlayer(lua_State* L)
    {
        IPParticipant* player = Player(L);
        player->SetPosition(Point(L, 1));
        player->UpdateTransform();
        return 0;
    }
    static int TestSetLevelValue(lua_State* L)
    {
        const std::string what = luaL_checkstring(L, 1);
        const float value = float(luaL_checknumber(L, 2));
        CPLevel* level = Level(L);
        if (what == "speed")
            level->SetPlayerSpeed(value);
        else if (what == "heading")
            level->SetTargetHeading(value);
        else if (what == "checkpoint")
            level->SetCheckpointTimeLeft(value);
        else
            luaL_error(L, "no level value %s", what.c_str());
        return 0;
    }
    static int TestLevelObject(lua_State* L)
    {
        const auto& objects = Level(L)->GetLevelObjects();
        const lua_Integer i = luaL_checkinteger(L, 1);
        if (i < 1 || size_t(i) > objects.size())
            luaL_error(L, "no level object %d", int(i));
        PushScriptObject(L, objects[size_t(i - 1)]);
        return 1;
    }
    static int TestShowCheckpoint(lua_State* L)
    {
        CPLevel* level = Level(L);
        if (level->GetMissionCheckpoints().empty())
            luaL_error(L, "the level has no mission checkpoint");
        CPGameObject* checkpoint = level->GetMissionCheckpoints().front().object;
        level->SetShownMissionCheckpoint(checkpoint);
        PushScriptObject(L, checkpoint);
        return 1;
    }
    static int TestPosition(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        if (!object)
            luaL_error(L, "no object");
        const VECTOR3& p = object->GetPosition();
        lua_pushnumber(L, p.x);
        lua_pushnumber(L, p.y);
        lua_pushnumber(L, p.z);
        return 3;
    }
    static int TestParentMatrix(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        if (!object)
            luaL_error(L, "no object");
        const MATRIX& m = object->GetParentMatrix();
        for (float value : {m._11, m._12, m._41, m._42})
            lua_pushnumber(L, std::round(double(value) * 1000.0) / 1000.0);
        return 4;
    }
    static int TestShots(lua_State* L)
    {
        auto* player = dynamic_cast<ScriptParticipant*>(Level(L)->GetPlayer());
        if (!player)
            luaL_error(L, "the player is no test participant");
        lua_pushnumber(L, player->shots);
        lua_pushnumber(L, player->firedAt.x);
        lua_pushnumber(L, player->firedAt.y);
        lua_pushnumber(L, player->firedAt.z);
        PushScriptObject(L, ObjectRegistry::Find(player->fireTarget));
        return 5;
    }
    static int TestLookFrom(lua_State* L)
    {
        CPCamera* camera = Level(L)->GetCamera();
        if (!camera)
            luaL_error(L, "the level has no camera");
        CPPerspectiveCamera* view = camera->GetMainView();
        view->SetLookAt(Point(L, 1), Point(L, 4), VECTOR3(0, 0, 1));
        // The chase camera sets the field of view in the race; it starts at 0.
        view->SetFieldOfView(ToRadian(60.0f));
        view->BuildFrustum();
        return 0;
    }
    static int TestPiece(lua_State* L)
    {
        CPSpline* path = Level(L)->GetCentrePath();
        const CPLine* piece = path ? path->GetPiece(int32_t(luaL_checkinteger(L, 1))) : nullptr;
        if (!piece)
            return 0;
        lua_pushnumber(L, piece->centre.x);
        lua_pushnumber(L, piece->centre.y);
        lua_pushnumber(L, piece->centre.z);
        lua_pushnumber(L, piece->angle);
        return 4;
    }
    // Owned by the level, so it goes with it.
    static int TestAnimated(lua_State* L)
    {
        CPLevel* level = Level(L);
        auto* object = new CPGameObject("animated");
        object->SetKind(kRenderNodeAnimated);
        auto* node = new CPAnimatedObject(object);
        object->SetRenderNode(node);
        AnimationBlock block;
        block.frames.resize(2);
        for (AnimationFrame& frame : block.frames) {
            frame.vertices.resize(3);
            frame.indices = {0, 1, 2};
        }
        for (const char* name : {"idle", "jump"})
            node->AddAnimation(name, GetAnimationManager()->GetAnimation(std::string("test&") + name, block));
        level->AdoptObject(object);
        PushScriptObject(L, object);
        return 1;
    }
    static int TestAnimation(lua_State* L)
    {
        auto* object = ToScriptObjectAs<CPGameObject>(L, 1);
        auto* node = object ? dynamic_cast<CPAnimatedObject*>(object->GetRenderNode()) : nullptr;
        if (!node)
            luaL_error(L, "no animated object");
        lua_pushstring(L, node->GetCurrentName().c_str());
        lua_pushnumber(L, node->IsStopped() ? 1 : 0);
        return 2;
    }
    static int TestDeadObject(lua_State* L)
    {
        int32_t serial = 0;
        {
            CPGameObject gone("gone");
            serial = gone.GetSerial();
        }
        lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(serial)));
        return 1;
    }

    static constexpr luaL_Reg kNatives[] = {
        {"TestLevel", TestLevel},
        {"TestPlayer", TestPlayer},
        {"TestPlacePlayer", TestPlacePlayer},
        {"TestSetLevelValue", TestSetLevelValue},
        {"TestLevelObject", TestLevelObject},
        {"TestShowCheckpoint", TestShowCheckpoint},
        {"TestPosition", TestPosition},
        {"TestParentMatrix", TestParentMatrix},
        {"TestShots", TestShots},
        {"TestLookFrom", TestLookFrom},
        {"TestPiece", TestPiece},
        {"TestAnimated", TestAnimated},
        {"TestAnimation", TestAnimation},
        {"TestDeadObject", TestDeadObject},
        {nullptr, nullptr},
    };
};

} // namespace script_level
