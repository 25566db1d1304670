// The physics script functions as a script calls them: a small scene made
// and stepped from Lua, and every function given arguments that name no
// usable object or no number.
#include <gtest/gtest.h>

#include <lua5.1/lua.hpp>

#include "BindingFixture.h"
#include "core/Kernel.h"
#include "physics/PhysicsScriptFunctions.h"
#include "script/ScriptObjects.h"

using namespace physics_test;

namespace
{
class PhysicsScriptTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        L = luaL_newstate();
        luaL_openlibs(L);
        for (const luaL_Reg* entry = GetPhysicsScriptFunctions(); entry->name; ++entry)
            lua_register(L, entry->name, entry->func);
    }
    void TearDown() override
    {
        lua_close(L);
        BindingTest::TearDown();
    }
    void Global(const char* name, IPMMObject* object)
    {
        PushScriptObject(L, object);
        lua_setglobal(L, name);
    }
    // "" when the chunk ran, else its error.
    std::string Run(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return "";
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }

    lua_State* L = nullptr;
};
} // namespace

TEST_F(PhysicsScriptTest, AScriptMakesTheWorldBuildsTheGridAndDropsAProp)
{
    CPKernel kernel;
    CPGameObject* road = Keep(new CPGameObject("road"));
    road->SetKind(kRenderNodeMesh);
    const RoadMesh flat = RoadMesh::Flat(20.0f, 1.0f);
    auto* node = new CPRenderObject(road);
    node->SetMesh(flat.vertices, flat.indices);
    road->SetRenderNode(node);
    road->SetPosition(VECTOR3(0, 0, 1));  // placed as the object is
    Global("road", road);
    CPGameObject* crate = Crate(VECTOR3());
    Global("crate", crate);

    ASSERT_EQ(Run("assert(CreatePhysicsWorld() == true)\n"
                  "assert(BuildLevelCollision(road) == true)\n"
                  "assert(AddPhysicsObject(crate, 2, 3, 6) == true)\n"
                  "local x, y, z = GetPhysicsBodyPosition(crate)\n"
                  "assert(x == 2 and y == 3 and z == 6, tostring(z))\n"
                  "height = GetGroundHeight(2, 3, 2)\n"),
              "");
    EXPECT_TRUE(kernel.IsTaskRunning(physics.get())) << "the task joined the kernel";
    EXPECT_EQ(physics->GetPriority(), 400);
    lua_getglobal(L, "height");
    EXPECT_FLOAT_EQ(float(lua_tonumber(L, -1)), 2.0f);
    lua_pop(L, 1);
    EXPECT_EQ(physics->GetPhysicsObjects(), std::vector<CPGameObject*>{crate});
    EXPECT_FLOAT_EQ(crate->GetPosition().x, 2.0f);

    // A second world made from the script keeps the task in the kernel once.
    ASSERT_EQ(Run("assert(CreatePhysicsWorld() == true)"), "");
    EXPECT_EQ(kernel.GetRunningCount(), 1u);
    ASSERT_EQ(Run("assert(AddPhysicsObject(crate, 2, 3, 6) == true)"), "");
    Steps(240);
    ASSERT_EQ(Run("local x, y, z = GetPhysicsBodyPosition(crate)\n"
                  "assert(math.abs(z - 2) < 0.03, tostring(z))\n"),
              "");
    kernel.RemoveTask(physics.get());
}

TEST_F(PhysicsScriptTest, ArgumentsThatNameNoUsableObjectOrNoNumberChangeNothing)
{
    CPGameObject* crate = Crate(VECTOR3(1, 1, 1));
    CPGameObject* plain = Keep(new CPGameObject("plain"));
    auto dead = std::make_unique<CPGameObject>("dead");
    Global("crate", crate);
    Global("plain", plain);
    Global("dead", dead.get());
    dead.reset();

    // Before any world: no body can be made.
    ASSERT_EQ(Run("assert(AddPhysicsObject(crate, 0, 0, 0) == false)"), "");
    EXPECT_FALSE(Data(crate)->HasBody());
    ASSERT_EQ(Run("assert(CreatePhysicsWorld() == true)"), "") << "no kernel to join is fine";

    struct Case {
        const char* what;
        const char* chunk;
    } cases[] = {
        {"no road", "assert(BuildLevelCollision() == false)"},
        {"a destroyed road", "assert(BuildLevelCollision(dead) == false)"},
        {"a road without a mesh", "assert(BuildLevelCollision(plain) == false)"},
        {"a number for a road", "assert(BuildLevelCollision(5) == false)"},
        {"no object", "assert(AddPhysicsObject(nil, 1, 2, 3) == false)"},
        {"an object without physics data", "assert(AddPhysicsObject(plain, 1, 2, 3) == false)"},
        {"a destroyed object", "assert(AddPhysicsObject(dead, 1, 2, 3) == false)"},
        {"a place that is no number", "assert(AddPhysicsObject(crate, 0/0, 2, 3) == false)"},
        {"a place beyond the floats", "assert(AddPhysicsObject(crate, 1, 1e300, 3) == false)"},
        {"the position of nothing", "assert(select('#', GetPhysicsBodyPosition(plain)) == 0)"},
        {"the position of a destroyed object", "assert(select('#', GetPhysicsBodyPosition(dead)) == 0)"},
        {"the ground of words", "assert(GetGroundHeight('a', {}, nil) == 0)"},
        {"the ground beyond the floats", "assert(GetGroundHeight(1e300, -1e300, 0/0) == 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(c.chunk), "");
    }
    EXPECT_FALSE(Data(crate)->HasBody());
    EXPECT_FLOAT_EQ(crate->GetPosition().x, 1.0f) << "not moved";
    EXPECT_TRUE(physics->GetPhysicsObjects().empty());
    EXPECT_EQ(log->Count("not a number"), 2u) << log->Text();
    EXPECT_EQ(log->Count("the road model has no mesh"), 1u) << log->Text();
}
