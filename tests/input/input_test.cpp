// Action bindings and "Actions.cfg".
#include <gtest/gtest.h>

#include "InputTestFixture.h"
#include "input/KeyNames.h"

namespace fs = std::filesystem;

namespace
{
using InputBindings = InputTest;
}

TEST(KeyNames, TableNamesAndGaps)
{
    struct Case
    {
        int code;
        const char* name;
    } cases[] = {{0x00, "undefined key"}, {0x01, "Esc"}, {0x1E, "A"},         {0x39, "Space"},
                 {0x53, "NumPad ."},      {0x54, "undefined key"}, {0x9C, "NumPad Enter"}, {0xC8, "Up"},
                 {0xD3, "Del"},           {0xD4, "undefined key"}, {-1, "undefined key"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetKeyName(c.code), c.name) << c.code;
    EXPECT_EQ(FindKeyCode("A"), 0x1E);
    EXPECT_EQ(FindKeyCode("Numpad ,"), 0xB3);
    EXPECT_EQ(FindKeyCode("numpad ,"), -1);  // names compare exactly
    EXPECT_EQ(FindKeyCode("undefined key"), 0x00);
}

TEST_F(InputBindings, LinesBindKeysAndButtonsAndWriteBackUnchanged)
{
    const std::string text = "fire;Fire;A;false\r\nshoot;Shoot;1;true\r\nnone;Nothing;undefined key;false\r\n";
    WriteFile("Actions.cfg", "// comment\r\n" + text + "\r\n");
    CNInput input;
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);

    const KeyBinding& a = input.GetKeyBinding(0x1E);
    EXPECT_EQ(a.nameText, "fire");
    EXPECT_EQ(a.bound, 1);
    EXPECT_EQ(a.fromButton, 0);
    EXPECT_EQ(input.GetKeyBinding(0x00).nameText, "none");
    EXPECT_EQ(input.GetActionNames(), (std::vector<std::string>{"fire", "shoot", "none"}));

    EXPECT_EQ(input.FormatActionBindings(), text);
    ASSERT_TRUE(input.SaveActionBindings());
    EXPECT_EQ(ReadFile("Actions.cfg"), text);
}

TEST_F(InputBindings, AnActionListedTwiceIsWrittenTwiceFromItsLastRecord)
{
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\nfire;Shoot;B;false\r\n");
    CNInput input;
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
    // Both keys keep posting the action until the file is read again.
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("A")).nameText, "fire");
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("B")).nameText, "fire");
    EXPECT_EQ(input.FormatActionBindings(), "fire;Shoot;B;false\r\nfire;Shoot;B;false\r\n");
}

TEST_F(InputBindings, MissingFileStartsWithoutBindingsAndNeverOverwrites)
{
    CNInput input;
    EXPECT_TRUE(input.Start());
    EXPECT_FALSE(input.HasLoadedBindings());
    EXPECT_FALSE(input.SaveActionBindings());
    EXPECT_FALSE(Exists("Actions.cfg"));

    // A failed reload keeps what was read before.
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\n");
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
    fs::remove("Actions.cfg");
    EXPECT_NE(input.LoadActionBindings("Actions.cfg"), S_OK);
    EXPECT_EQ(input.GetKeyBinding(0x1E).nameText, "fire");
}

TEST_F(InputBindings, OddLinesKeepTheirTextThroughReadAndWrite)
{
    struct Case
    {
        const char* line;     // as read
        const char* written;  // as written back (null: the same)
    } cases[] = {
        {"shoot;Shoot;300;true", nullptr},   // no such button
        {"shoot;Shoot;-1;true", nullptr},
        {"shoot;Shoot;99999999999;true", nullptr},
        {"jump;Jump;Hyperspace;false", nullptr},  // no such key
        {"jump;Jump;a;false", nullptr},           // names compare exactly
        {"look;Look around;NumPad 7;false", nullptr},
        {";;;false", nullptr},
        {"\"a;b\";\"say \"\"hi\"\"\";A;false", nullptr},  // the delimiter and quotes stay inside quotes
        {"a;\" \";A;false", nullptr},
        {"fire;Fire;A", "fire;Fire;A;false"},  // missing fields are empty
        {"fire", "fire;;;false"},
        {"fire;Fire;A;TRUE", "fire;Fire;A;false"},
        {"fire ;  Fire\t; A ;false", "fire;Fire;A;false"},  // blanks around the fields go
        {"shoot;Shoot;01;true", "shoot;Shoot;1;true"},       // a button is written by its number
        {"shoot;Shoot;2 buttons;true", "shoot;Shoot;2;true"},
        {"x;y\"z;A;false", "x;\"yz;A;false\";;false"},       // a lone quote quotes the rest of the line
        {"x;\"/\"*;A;false", "x;/\"\"*;A;false"},           // never written as a comment marker
        {"x;*\"/\";A;false", "x;*\"\"/;A;false"},
        {"x;\"/\"/;A;false", "x;/\"\"/;A;false"},
        {"x;\";*\"/\"/\";A;false", nullptr},
        {"a;b;c;d;e", "a;b;c;false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string expected = std::string(c.written ? c.written : c.line) + "\r\n";
        WriteFile("Actions.cfg", std::string(c.line) + "\r\n");
        CNInput input;
        ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
        ASSERT_TRUE(input.SaveActionBindings());
        EXPECT_EQ(ReadFile("Actions.cfg"), expected);
        // What was written reads back to itself.
        ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
        EXPECT_EQ(input.FormatActionBindings(), expected);
    }
}

TEST_F(InputBindings, BindingsThatCannotActBindNothing)
{
    WriteFile("Actions.cfg", "a;A;300;true\r\nb;B;-1;true\r\nc;C;Hyperspace;false\r\nd;D;44;true\r\n");
    CNInput input;
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
    // 300 once came out as button 44; an unknown key once bound code 0.
    EXPECT_EQ(input.GetButtonBinding(44).nameText, "d");
    EXPECT_EQ(input.GetKeyBinding(0).bound, 0);
    for (int code = 0; code < 256; ++code)
        EXPECT_NE(input.GetKeyBinding(code).nameText, "c") << code;
    for (const char* name : {"a", "b", "c"}) {
        const KeyBinding* record = input.FindAction(name);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->bound, 0) << name;
    }
    EXPECT_EQ(input.FindAction("c")->keyText, "Hyperspace");
    EXPECT_EQ(input.GetActionCount(), 4u);
}

TEST_F(InputBindings, RebindingActsInTheMapFirstAndOnKeysAfterTheUpdate)
{
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\njump;Jump;B;false\r\nshoot;Shoot;1;true\r\n");
    CNInput input;
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);

    input.SetActionBinding("Fire", "B");
    EXPECT_EQ(input.FindAction("fire")->keyText, "B");
    EXPECT_EQ(input.FindAction("jump")->keyText, "undefined key");
    EXPECT_EQ(input.FindAction("jump")->code, 0);
    // The keys still post the old actions.
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("A")).nameText, "fire");
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("B")).nameText, "jump");

    // A key name that is no key changes no label, but still frees the key it names.
    input.SetActionBinding("Jump", "Hyperspace");
    EXPECT_EQ(input.FindAction("jump")->keyText, "undefined key");

    ASSERT_TRUE(input.UpdateActionBindings());
    EXPECT_EQ(ReadFile("Actions.cfg"), "fire;Fire;B;false\r\njump;Jump;undefined key;false\r\nshoot;Shoot;1;true\r\n");
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("B")).nameText, "fire");
    EXPECT_FALSE(input.GetKeyBinding(FindKeyCode("A")).bound);
}

TEST_F(InputBindings, ARebindingActsEvenWhenTheFileCannotBeWritten)
{
    WriteFile("Actions.cfg", "fire;Fire;A;false\r\n");
    CNInput input;
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
    // A folder where the file was: nothing can be written over it.
    fs::remove("Actions.cfg");
    fs::create_directories("Actions.cfg/keep");
    input.SetActionBinding("Fire", "B");
    EXPECT_FALSE(input.UpdateActionBindings());
    EXPECT_TRUE(fs::is_directory("Actions.cfg/keep"));
    EXPECT_EQ(input.GetKeyBinding(FindKeyCode("B")).nameText, "fire");
    EXPECT_FALSE(input.GetKeyBinding(FindKeyCode("A")).bound);
    EXPECT_EQ(input.FormatActionBindings(), "fire;Fire;B;false\r\n");
}
