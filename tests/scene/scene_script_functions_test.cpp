#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SceneTestHelpers.h"
#include "scene/GameObject.h"
#include "scene/SceneScriptFunctions.h"
#include "script/EngineScriptFunctions.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjects.h"
#include "script/ScriptTables.h"

namespace
{
// A bare Lua state with the scene functions and the engine table as
// globals; objects are handed in as globals.
class SceneScriptFunctions : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        L = luaL_newstate();
        for (const luaL_Reg* table : {GetEngineFunctionTable(), GetSceneScriptFunctions()})
            for (const luaL_Reg* entry = table; entry->name; ++entry)
                lua_register(L, entry->name, entry->func);
    }
    void TearDown() override
    {
        lua_close(L);
        SetObjectScriptResolver(nullptr);
        UnregisterScriptTable(GetSceneScriptFunctions());
        KernelFixture::TearDown();
    }
    void Set(const char* name, IPMMObject* object)
    {
        PushScriptObject(L, object);
        lua_setglobal(L, name);
    }
    // Runs the chunk; "" on success, else the error text.
    std::string Run(const std::string& chunk) { return RunLua(L, chunk); }
    bool Test(const std::string& expression)
    {
        EXPECT_EQ(Run("result = (" + expression + ")"), "");
        lua_getglobal(L, "result");
        const bool value = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

TEST_F(SceneScriptFunctions, TheyRegisterInEngineTableOrder)
{
    std::vector<std::string> names;
    for (const luaL_Reg* entry = GetSceneScriptFunctions(); entry->name; ++entry)
        names.push_back(entry->name);
    EXPECT_EQ(names, (std::vector<std::string>{"SetPTransformation", "GetChildObject", "SetVisible", "SetCollision",
                                               "GetParentObject", "ActivateObject", "DeactivateObject"}));
    InstallSceneScripting();
    const std::vector<const luaL_Reg*> tables = GetScriptTables();
    EXPECT_NE(std::find(tables.begin(), tables.end(), GetSceneScriptFunctions()), tables.end());
}

TEST_F(SceneScriptFunctions, SetPTransformationPlacesATreeUnderTheGivenMatrix)
{
    CPGameObject root("root");
    auto* child = AddNew(root, "child");
    auto* grandchild = AddNew(*child, "grandchild");
    root.SetPosition(VECTOR3(1, 0, 0));
    child->SetPosition(VECTOR3(0, 2, 0));
    grandchild->SetPosition(VECTOR3(0, 0, 3));
    root.UpdateTransform();
    Set("root", &root);

    ASSERT_EQ(Run("SetPTransformation(root, 10, 20, 30, 0, 0, 0)"), "");
    ExpectMatrixNear(root.GetParentMatrix(), Translation(10, 20, 30), 0.0f);
    ExpectMatrixNear(grandchild->GetWorldMatrix(), Translation(11, 22, 33));
    EXPECT_TRUE(grandchild->IsTransformChanged());

    ASSERT_EQ(Run("SetPTransformation(root, 10, 20, 30, 1.5707963, 0, 0)"), "");
    MATRIX turn, expected;
    MatrixRotationYawPitchRoll(&turn, 1.5707963f, 0, 0);
    expected = turn * Translation(10, 20, 30);
    ExpectMatrixNear(root.GetParentMatrix(), expected);
    MATRIX chain = grandchild->GetLocalMatrix() * child->GetLocalMatrix() * root.GetLocalMatrix() * expected;
    ExpectMatrixNear(grandchild->GetWorldMatrix(), chain);
}

TEST_F(SceneScriptFunctions, ChildParentAndFlags)
{
    CPGameObject root("root");
    auto* hull = AddNew(root, "hull");
    auto* turret = AddNew(*hull, "turret");
    Set("root", &root);
    Set("turret", turret);

    EXPECT_TRUE(Test("GetChildObject(root, 'root') == root"));
    EXPECT_TRUE(Test("GetChildObject(root, 'turret') == turret"));
    EXPECT_TRUE(Test("GetChildObject(root, 'Turret') == nil")) << "names compare exactly";
    EXPECT_TRUE(Test("GetChildObject(nil, 'root') == nil"));
    EXPECT_NE(Run("GetChildObject(root)"), "") << "the name is required";
    EXPECT_TRUE(Test("GetParentObject(GetParentObject(turret)) == root"));
    EXPECT_TRUE(Test("GetParentObject(root) == nil"));

    ASSERT_EQ(Run("SetVisible(turret, false) SetCollision(turret, nil)"), "");
    EXPECT_FALSE(turret->IsVisible());
    EXPECT_FALSE(turret->IsPickable());
    EXPECT_TRUE(hull->IsVisible()) << "this object only";
    ASSERT_EQ(Run("SetVisible(turret, true) SetCollision(turret, 1)"), "");
    EXPECT_TRUE(turret->IsVisible());
    EXPECT_TRUE(turret->IsPickable());
}

TEST_F(SceneScriptFunctions, ActivationFromScripts)
{
    CPGameObject object("gate");
    int updates = 0;
    auto* idle = new CountingAnimation(&updates);
    object.AddAnimation("idle", idle);
    Set("gate", &object);
    ASSERT_EQ(Run("ActivateObject(gate, 450.9)"), "");
    EXPECT_TRUE(object.IsActive());
    EXPECT_EQ(idle->GetPriority(), 450);
    ASSERT_EQ(Run("DeactivateObject(gate)"), "");
    EXPECT_FALSE(object.IsActive());
    EXPECT_FALSE(idle->IsRunning());
}

TEST_F(SceneScriptFunctions, CommandsSentToAnObjectReachItsScript)
{
    CPScriptManager manager;
    auto script = RunningScript();
    CPGameObject root("root");
    auto* part = new CPGameObject("part");
    root.AddChild(part);
    root.SetScript(script.get());
    Set("root", &root);
    Set("part", part);
    InstallSceneScripting();
    ASSERT_EQ(Run("SendCommandByObject(root, 'hit', '1,2') SendCommandByObject(part, 'lost', 'x')"), "");
    EXPECT_EQ(Drain(*script), (std::vector<std::string>{"hit 1 2"})) << "a part without a script has none";
}

// Arguments a script may pass by mistake: none of them may reach an object
// that is not a live game object, and none may bring the host down.
TEST_F(SceneScriptFunctions, WrongArgumentsDoNothing)
{
    CPLuaScript notAnObject;
    notAnObject.Start();
    Set("script", &notAnObject);
    auto gone = std::make_unique<CPGameObject>("gone");
    Set("gone", gone.get());
    gone.reset();

    const char* objects[] = {"nil", "1", "'root'", "{}", "script", "gone", "0/0", "function() end"};
    const char* calls[] = {
        "SetPTransformation(%s, 1, 2, 3, 0/0, 1/0, -1/0)",
        "result = GetChildObject(%s, 'root')",
        "SetVisible(%s, false)",
        "SetCollision(%s, false)",
        "result = GetParentObject(%s)",
        "ActivateObject(%s, 1e300)",
        "DeactivateObject(%s)",
    };
    for (const char* call : calls)
        for (const char* object : objects) {
            char chunk[256];
            std::snprintf(chunk, sizeof chunk, call, object);
            EXPECT_EQ(Run(std::string("result = nil ") + chunk), "") << chunk;
            lua_getglobal(L, "result");
            EXPECT_TRUE(lua_isnil(L, -1)) << chunk;
            lua_pop(L, 1);
        }
    EXPECT_EQ(notAnObject.GetPriority(), IPTask::kDefaultPriority);
    EXPECT_EQ(kernel->GetRunningCount(), 0u);

    // Non-numbers read as 0 and do not stop the call.
    CPGameObject object("object");
    Set("object", &object);
    ASSERT_EQ(Run("SetPTransformation(object, 'a', {}, nil, 0, 0, 0) ActivateObject(object, 'x')"), "");
    ExpectMatrixNear(object.GetParentMatrix(), Translation(0, 0, 0), 0.0f);
    EXPECT_TRUE(object.IsActive());
}
}
