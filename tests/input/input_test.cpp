// Action bindings and "Actions.cfg".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/MessageLog.h"
#include "input/Input.h"
#include "input/KeyNames.h"

namespace fs = std::filesystem;

namespace
{
class InputBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = fs::current_path();
        m_dir = fs::temp_directory_path() / ("kovrant_input_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        GetMessageLog()->SetEchoToStderr(false);
    }
    void TearDown() override
    {
        GetMessageLog()->SetEchoToStderr(true);
        fs::current_path(m_previous);
        fs::remove_all(m_dir);
    }
    void WriteActions(const std::string& text) { std::ofstream(m_dir / "Actions.cfg", std::ios::binary) << text; }
    std::string ReadActions()
    {
        std::ifstream in(m_dir / "Actions.cfg", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path m_previous, m_dir;
};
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
    WriteActions("// comment\r\n" + text + "\r\n");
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
    EXPECT_EQ(ReadActions(), text);
}

TEST_F(InputBindings, AnActionListedTwiceIsWrittenTwiceFromItsLastRecord)
{
    WriteActions("fire;Fire;A;false\r\nfire;Shoot;B;false\r\n");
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
    EXPECT_FALSE(fs::exists(m_dir / "Actions.cfg"));

    // A failed reload keeps what was read before.
    WriteActions("fire;Fire;A;false\r\n");
    ASSERT_EQ(input.LoadActionBindings("Actions.cfg"), S_OK);
    fs::remove(m_dir / "Actions.cfg");
    EXPECT_NE(input.LoadActionBindings("Actions.cfg"), S_OK);
    EXPECT_EQ(input.GetKeyBinding(0x1E).nameText, "fire");
}
