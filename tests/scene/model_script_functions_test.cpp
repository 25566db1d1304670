// LoadRenderObject and SetAnimation as scripts call them, with the object
// functions beside them: a script loads the demo car and finds a wheel.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneTestHelpers.h"
#include "scene/AnimatedObject.h"
#include "scene/ModelFixture.h"
#include "scene/ModelScriptFunctions.h"
#include "scene/SceneScriptFunctions.h"
#include "script/EngineScriptFunctions.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

using namespace scene_test;

namespace
{

class ModelScriptTest : public DemoModelTest
{
protected:
    void SetUp() override
    {
        DemoModelTest::SetUp();
        if (HasFatalFailure())
            return;
        L = luaL_newstate();
        for (const luaL_Reg* table : {GetEngineFunctionTable(), GetSceneScriptFunctions(), GetModelScriptFunctions()})
            for (const luaL_Reg* entry = table; entry->name; ++entry)
                lua_register(L, entry->name, entry->func);
    }
    void TearDown() override
    {
        if (L)
            lua_close(L);
        DemoModelTest::TearDown();
    }
    // Runs the chunk; "" on success, else the error text.
    std::string Run(const std::string& chunk) { return RunLua(L, chunk); }
    CPGameObject* Global(const char* name)
    {
        lua_getglobal(L, name);
        CPGameObject* object = ToScriptObjectAs<CPGameObject>(L, -1);
        lua_pop(L, 1);
        return object;
    }

    lua_State* L = nullptr;
};

} // namespace

TEST_F(ModelScriptTest, AScriptLoadsTheCarAndFindsAWheel)
{
    ASSERT_EQ(Run("car = LoadRenderObject(\"car.rdf\", 0)\n"
                  "wheel = GetChildObject(car, \"w2\")\n"
                  "none = GetChildObject(car, \"w9\")\n"),
              "");
    CPGameObject* car = Global("car");
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetName(), "car");
    CPGameObject* wheel = Global("wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetName(), "w2");
    EXPECT_EQ(wheel->GetParent(), car);
    EXPECT_EQ(Global("none"), nullptr);
    // The library keeps the tree and deletes it when it goes (the leak scan
    // of the test build would see it otherwise).
}

TEST_F(ModelScriptTest, ArgumentsThatAreMissingOrWrong)
{
    EXPECT_NE(Run("LoadRenderObject()"), "") << "the name is required";
    ASSERT_EQ(Run("stand_in = LoadRenderObject(\"no_such.rdf\")"), "");
    ASSERT_NE(Global("stand_in"), nullptr);
    EXPECT_EQ(Global("stand_in")->GetName(), "wrong");
    // A number for a name is a name too; nothing of that name exists here.
    ASSERT_EQ(Run("stand_in2 = LoadRenderObject(12, \"x\")"), "");
    EXPECT_EQ(Global("stand_in2")->GetName(), "wrong");
    EXPECT_EQ(Run("SetAnimation(nil, \"wave\", 1, 0, -1)\nSetAnimation(stand_in, {}, 1)\nSetAnimation()"), "");
}

TEST_F(ModelScriptTest, SetAnimationStartsTheNamedVertexAnimation)
{
    ASSERT_EQ(Run("flag = LoadRenderObject(\"flag.rdf\", 0)\n"
                  "SetAnimation(flag, \"still\", 2, 3, -1)\n"),
              "");
    CPGameObject* flag = Global("flag");
    ASSERT_NE(flag, nullptr);
    for (CPGameObject* part : {flag, flag->GetChild(0)}) {
        auto* node = dynamic_cast<CPAnimatedObject*>(part->GetRenderNode());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetCurrentName(), "still") << "the request reaches every part";
        EXPECT_EQ(node->GetCurrentAnimation(), node->FindAnimation("still"));
    }
    // Asking again without restart keeps the animation going; an unknown
    // name changes nothing.
    ASSERT_EQ(Run("SetAnimation(flag, \"jump\", 1, 0, -1)"), "");
    EXPECT_EQ(dynamic_cast<CPAnimatedObject*>(flag->GetRenderNode())->GetCurrentName(), "still");
}

TEST(ModelScriptFunctions, TheyRegisterInEngineTableOrder)
{
    std::vector<std::string> names;
    for (const luaL_Reg* entry = GetModelScriptFunctions(); entry->name; ++entry)
        names.push_back(entry->name);
    EXPECT_EQ(names, (std::vector<std::string>{"LoadRenderObject", "SetAnimation"}));
    InstallModelScripting();
    InstallModelScripting();
    const std::vector<const luaL_Reg*> tables = GetScriptTables();
    EXPECT_EQ(std::count(tables.begin(), tables.end(), GetModelScriptFunctions()), 1);
    UnregisterScriptTable(GetModelScriptFunctions());
}
