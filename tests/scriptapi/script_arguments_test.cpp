// The argument readers every group uses, on the values scripts really pass.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scriptapi/ScriptArguments.h"

namespace
{
class Thing : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Thing"; }
};
class OtherThing : public Thing
{
};

class ScriptArgumentsTest : public ::testing::Test
{
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }
    // Replaces the stack by the one value the chunk returns.
    void Push(const char* chunk)
    {
        lua_settop(L, 0);
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + chunk).c_str()), 0) << chunk;
    }
    lua_State* L = nullptr;
};

TEST_F(ScriptArgumentsTest, NumbersStringsAndFlagsReadAsTheConventionsSay)
{
    struct Row
    {
        const char* value;
        int32_t integer;
        float number;
        const char* text;
        bool flag;
    };
    const Row rows[] = {
        {"2.9", 2, 2.9f, "2.9", true},
        {"-2.9", -2, -2.9f, "-2.9", true},
        {"'7.5'", 7, 7.5f, "7.5", true},
        {"' 12 '", 12, 12.0f, " 12 ", true},
        {"'x'", 0, 0.0f, "x", true},
        {"1e20", INT32_MAX, 1e20f, "1e+20", true},
        {"-1e20", INT32_MIN, -1e20f, "-1e+20", true},
        {"0/0", 0, std::nanf(""), nullptr, true},
        {"nil", 0, 0.0f, "", false},
        {"false", 0, 0.0f, "", false},
        {"0", 0, 0.0f, "0", true},
        {"''", 0, 0.0f, "", true},
        {"{}", 0, 0.0f, "", true},
        {"function() end", 0, 0.0f, "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        Push(row.value);
        EXPECT_EQ(ArgInt(L, 1), row.integer);
        if (std::isnan(row.number))
            EXPECT_TRUE(std::isnan(ArgFloat(L, 1)));
        else
            EXPECT_FLOAT_EQ(ArgFloat(L, 1), row.number);
        EXPECT_EQ(ArgFlag(L, 1), row.flag);
        const char* text = ArgString(L, 1);
        ASSERT_NE(text, nullptr);
        if (row.text) {
            EXPECT_STREQ(text, row.text);
        }
    }
    // A missing argument is 0, "", false and no object.
    lua_settop(L, 0);
    EXPECT_EQ(ArgInt(L, 3), 0);
    EXPECT_STREQ(ArgString(L, 3), "");
    EXPECT_FALSE(ArgFlag(L, 3));
    EXPECT_EQ(ArgObject<Thing>(L, 3), nullptr);
    EXPECT_EQ(ArgCount(L), 0);
}

TEST_F(ScriptArgumentsTest, ObjectsAreLiveAndOfTheAskedClassOrNull)
{
    auto thing = std::make_unique<Thing>();
    OtherThing other;
    lua_settop(L, 0);
    PushObject(L, thing.get());
    PushObject(L, &other);
    PushObject(L, nullptr);
    lua_pushnumber(L, thing->GetSerial());
    EXPECT_EQ(ArgObject<Thing>(L, 1), thing.get());
    EXPECT_EQ(ArgObject<OtherThing>(L, 1), nullptr);  // another class
    EXPECT_EQ(ArgObject<Thing>(L, 2), &other);         // a derived class is that class
    EXPECT_TRUE(lua_isnil(L, 3));
    EXPECT_EQ(ArgObject<Thing>(L, 4), nullptr);        // a number is no object
    thing.reset();
    EXPECT_EQ(ArgObject<Thing>(L, 1), nullptr);        // destroyed
}

TEST_F(ScriptArgumentsTest, ListsAreTablesKeyedFromOneEvenWhenNested)
{
    const std::vector<std::vector<int>> rows(50, std::vector<int>{1, 2, 3});
    lua_settop(L, 0);
    PushList(L, rows, [](lua_State* L, const std::vector<int>& row) {
        PushList(L, row, [](lua_State* L, int value) { PushNumber(L, value); });
    });
    lua_setglobal(L, "list");
    ASSERT_EQ(luaL_dostring(L, "return #list, #list[50], list[50][3], list[0]"), 0);
    EXPECT_EQ(lua_tonumber(L, 1), 50);
    EXPECT_EQ(lua_tonumber(L, 2), 3);
    EXPECT_EQ(lua_tonumber(L, 3), 3);
    EXPECT_TRUE(lua_isnil(L, 4));
}
}
