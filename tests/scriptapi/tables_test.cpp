// The frame every group registers through: names land in their tables,
// shared natives are one function value, and only the functions with a
// required string ever end the calling script.
#include "ScriptApiHarness.h"

#include <algorithm>
#include <functional>
#include <set>

#include "script/ScriptObjects.h"
#include "scriptapi/GameScriptGroups.h"

namespace
{
// An engine object of a class no game function takes.
class Thing : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Thing"; }
};

bool Contains(std::span<const char* const> names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

using GameScriptTablesTest = ScriptApiTest;

// A group entry whose name is in neither table would be dropped without a
// word; a name given by two groups would silently lose one of them.
TEST_F(GameScriptTablesTest, EveryGroupEntryNamesATableSlotOnce)
{
    std::set<std::string> seen;
    for (std::span<const GameScriptFunction> group : GetGameScriptGroups())
        for (const GameScriptFunction& entry : group) {
            ASSERT_NE(entry.name, nullptr);
            EXPECT_NE(entry.function, nullptr) << entry.name;
            EXPECT_TRUE(Contains(GetGameTableNames(), entry.name) || Contains(GetSecondGameTableNames(), entry.name))
                << entry.name << " is in neither table";
            EXPECT_TRUE(seen.insert(entry.name).second) << entry.name << " is built twice";
        }
    EXPECT_FALSE(seen.empty());
}

// Every name of the two tables is built: a script never meets "attempt to
// call a nil value" for a function of the game.
TEST_F(GameScriptTablesTest, EveryTableNameIsBuilt)
{
    std::set<std::string> missing;
    for (auto [table, names] : {std::pair{GetGameTable(), GetGameTableNames()},
                                std::pair{GetSecondGameTable(), GetSecondGameTableNames()}})
        for (const char* name : names) {
            bool built = false;
            for (const luaL_Reg* entry = table; entry->name && !built; ++entry)
                built = std::string(entry->name) == name;
            if (!built)
                missing.insert(name);
        }
    EXPECT_EQ(missing, std::set<std::string>());
}

TEST_F(GameScriptTablesTest, TablesHoldTheBuiltNamesInTableOrder)
{
    EXPECT_EQ(GetGameTableNames().size(), 236u);
    EXPECT_EQ(GetSecondGameTableNames().size(), 53u);
    for (auto [table, names] : {std::pair{GetGameTable(), GetGameTableNames()},
                                std::pair{GetSecondGameTable(), GetSecondGameTableNames()}}) {
        size_t position = 0;
        for (const luaL_Reg* entry = table; entry->name; ++entry) {
            auto at = std::find_if(names.begin() + position, names.end(),
                                   [&](const char* n) { return std::string(n) == entry->name; });
            ASSERT_NE(at, names.end()) << entry->name << " out of order or unknown";
            position = size_t(at - names.begin()) + 1;
        }
    }
}

// Each argument list is tried on every built function in a protected call.
// Lists whose first value is no string nor number must end the call for
// exactly the functions with a required string; every other list must never
// raise. Objects include a destroyed one and a live one of the wrong class.
TEST_F(GameScriptTablesTest, OnlyRequiredStringsRaiseErrors)
{
    CPLuaScript* script = LoadScript("");
    ASSERT_NE(script, nullptr);
    lua_State* L = script->GetState();
    auto gone = std::make_unique<Thing>();
    void* deadObject = static_cast<IPMMObject*>(gone.get());
    gone.reset();
    Thing wrongClassObject;
    IPMMObject* wrongClass = &wrongClassObject;

    struct ArgumentList
    {
        const char* name;
        bool firstIsText;
        std::function<int(lua_State*)> push;
    };
    const ArgumentList lists[] = {
        {"none", false, [](lua_State*) { return 0; }},
        {"nils", false, [](lua_State* L) { for (int i = 0; i < 8; ++i) lua_pushnil(L); return 8; }},
        {"tables", false, [](lua_State* L) { for (int i = 0; i < 8; ++i) lua_newtable(L); return 8; }},
        {"flags", false, [](lua_State* L) { for (int i = 0; i < 8; ++i) lua_pushboolean(L, i & 1); return 8; }},
        {"dead objects", false,
         [&](lua_State* L) { for (int i = 0; i < 8; ++i) lua_pushlightuserdata(L, deadObject); return 8; }},
        {"objects of another class", false,
         [&](lua_State* L) { for (int i = 0; i < 8; ++i) PushScriptObject(L, wrongClass); return 8; }},
        {"empty strings", true, [](lua_State* L) { for (int i = 0; i < 8; ++i) lua_pushstring(L, ""); return 8; }},
        {"odd strings", true,
         [](lua_State* L) { for (int i = 0; i < 8; ++i) lua_pushstring(L, i & 1 ? "../../x" : "; rm -rf /"); return 8; }},
        {"extreme numbers", true, [](lua_State* L) {
             const double values[] = {0.0, -1.0, 1e300, -1e300, 0.0 / 0.0, 2147483648.0, -0.5, 1e-300};
             for (double v : values) lua_pushnumber(L, v);
             return 8;
         }},
    };
    int calls = 0;
    for (const luaL_Reg* table : {GetGameTable(), GetSecondGameTable()})
        for (const luaL_Reg* entry = table; entry->name; ++entry) {
            const bool raises = IsRequiredStringFunction(entry->name);
            for (const ArgumentList& list : lists) {
                lua_settop(L, 0);
                lua_getglobal(L, entry->name);
                ASSERT_TRUE(lua_isfunction(L, -1)) << entry->name;
                const int status = lua_pcall(L, list.push(L), 0, 0);
                EXPECT_EQ(status != 0, raises && !list.firstIsText)
                    << entry->name << " with " << list.name << ": "
                    << (status ? lua_tostring(L, -1) : "no error");
                ++calls;
            }
            lua_settop(L, 0);
        }
    EXPECT_GT(calls, 0);
}
}
