// Scripts are data a player may download. Each way one can try to escape
// its state or stall the game ends (or is refused to) only that script, with
// a log line naming it, while another script keeps running.
#include "ScriptTestFixture.h"

#include <iterator>

#include "script/LuaScript.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptSandbox.h"

namespace
{
using Records = std::vector<std::string>;

// A script that counts its passes, beside the hostile one.
const char* const kSteadyScript = "local n = 0\nwhile true do n = n + 1 Record('steady', n) Update() end\n";

class SandboxTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        m_memory = SetScriptMemoryLimit(size_t(8) << 20);
        m_budget = SetScriptInstructionBudget(2'000'000);
        m_outside = std::filesystem::current_path().parent_path() /
                    ("kovrant_outside_" + std::to_string(::getpid()) + ".txt");
        std::filesystem::remove(m_outside);
    }
    void TearDown() override
    {
        std::filesystem::remove(m_outside);
        SetScriptMemoryLimit(m_memory);
        SetScriptInstructionBudget(m_budget);
        ScriptTest::TearDown();
    }
    // Relative to the game folder, as a script names it.
    std::string Outside() const { return "..\\\\" + m_outside.filename().string(); }

    size_t m_memory = 0;
    uint64_t m_budget = 0;
    std::filesystem::path m_outside;
};

TEST_F(SandboxTest, HostileScriptsEndWithALineNamingThemWhileAnotherKeepsRunning)
{
    struct Case
    {
        std::string what;
        std::string source;
        std::string logged;  // part of the line that names the script
    };
    const std::vector<Case> cases = {
        {"endless loop", "while true do end", "without yielding"},
        {"endless loop inside pcall", "while true do pcall(function() while true do end end) end",
         "without yielding"},
        {"endless recursion of coroutines",
         "local function spin() while true do end end\nwhile true do coroutine.resume(coroutine.create(spin)) end",
         "without yielding"},
        {"allocation without bound", "local t = {}\nwhile true do t[#t + 1] = string.rep('x', 4096) .. #t end",
         "not enough memory"},
        {"one huge string", "local s = string.rep('x', 1024 * 1024 * 1024)", "not enough memory"},
        {"os.execute", "os.execute('touch escaped')", "execute"},
        {"io.popen", "io.popen('touch escaped')", "popen"},
        {"os.exit", "os.exit(3)", "exit"},
        {"os.getenv", "Record(os.getenv('HOME'))", "getenv"},
        {"os.tmpname, a file outside the folder", "Record(os.tmpname())", "tmpname"},
        {"os.setlocale, for the whole process", "Record(os.setlocale('C'))", "setlocale"},
        {"io.open outside", "local f = assert(io.open('" + Outside() + "', 'w'))\nf:write('x') f:close()",
         "outside the game folder"},
        {"io.open absolute", "assert(io.open('/etc/hostname'))", "outside the game folder"},
        {"io.lines outside", "for l in io.lines('" + Outside() + "') do end", "outside the game folder"},
        {"io.output outside", "io.output('" + Outside() + "')", "outside the game folder"},
        {"os.rename out of the folder", "assert(os.rename('Data\\\\Scripts\\\\s.lua', '" + Outside() + "'))",
         "outside the game folder"},
        {"os.remove outside", "assert(os.remove('" + Outside() + "'))", "outside the game folder"},
        {"dofile absolute", "dofile('/etc/hostname')", "outside the game folder"},
        {"require through a path outside", "LUA_PATH = '../?.lua'\nrequire('anything')", "outside the game folder"},
        {"loadstring of bytecode", "assert(loadstring(string.dump(function() end)))()", "precompiled"},
        {"load of bytecode in pieces",
         "local code, done = string.dump(function() end), false\n"
         "assert(load(function() if done then return nil end done = true return code end))()",
         "precompiled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        manager = std::make_unique<CPScriptManager>();
        records().clear();
        log.clear();
        std::ofstream(m_outside) << "outside";
        ASSERT_TRUE(LoadScripts({{"steady", kSteadyScript}, {"s", c.source + "\nRecord('survived')"}}));
        ASSERT_TRUE(StartScript("steady"));
        ASSERT_TRUE(StartScript("s"));
        RunPasses(3);

        EXPECT_EQ(records(), (Records{"steady|1", "steady|2", "steady|3"}));
        EXPECT_TRUE(Script("s")->IsDone());
        EXPECT_FALSE(kernel->IsTaskRunning(Script("s")));
        EXPECT_TRUE(LogHas("Script 's'", c.logged)) << ::testing::PrintToString(log);
        EXPECT_FALSE(std::filesystem::exists("escaped"));
        std::ifstream in(m_outside);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "outside");
        EXPECT_TRUE(std::filesystem::exists("Data/Scripts/s.lua"));
    }
}

// What stays allowed: files inside the game folder in any case and with
// "\", text chunks, and a budget that is per resumption, not per script.
TEST_F(SandboxTest, WorkInsideTheLimitsGoesOn)
{
    WriteFile("Data/Saves/old.txt", "old");
    const std::string source =
        "local f = assert(io.open('DATA\\\\saves\\\\new.txt', 'w')) f:write('new') f:close()\n"
        "assert(os.rename('data\\\\Saves\\\\NEW.txt', 'Data\\\\Saves\\\\renamed.txt'))\n"
        "assert(os.remove('Data\\\\Saves\\\\old.txt'))\n"
        "for line in io.lines('Data\\\\Saves\\\\renamed.txt') do Record(line) end\n"
        "Record(assert(loadstring('return 6 * 7'))())\n"
        "Record(tostring(io.read()))\n"
        "for pass = 1, 4 do\n"
        "  local sum = 0\n"
        "  for i = 1, 300000 do sum = sum + i end\n" // most of the budget, every pass
        "  Record(pass)\n"
        "  Update()\n"
        "end\n";
    ASSERT_TRUE(LoadScripts({{"s", source}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(5);
    EXPECT_EQ(records(), (Records{"new", "42", "nil", "1", "2", "3", "4"})) << ::testing::PrintToString(log);
    EXPECT_TRUE(std::filesystem::exists("Data/Saves/renamed.txt"));
    EXPECT_FALSE(std::filesystem::exists("Data/Saves/old.txt"));
    EXPECT_FALSE(LogHas("Script 's'"));
}

// list.dat names scripts; one whose name climbs out of the folder or is
// absolute is not loaded, and the others are.
TEST_F(SandboxTest, ListNamesOutsideTheGameFolderAreRefused)
{
    WriteScript("good", "Record('good')");
    std::ofstream(m_outside.parent_path() / "evil.lua") << "Record('evil')";
    WriteFile("Data/Scripts/list.dat", "good t_system\r\n..\\..\\..\\evil t_system\r\n/tmp/evil t_system\r\n");
    EXPECT_FALSE(manager->LoadScriptList());
    EXPECT_NE(Script("good"), nullptr);
    EXPECT_TRUE(LogHas("..\\..\\..\\evil", "outside the game folder")) << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("/tmp/evil", "outside the game folder"));
    EXPECT_EQ(Script("..\\..\\..\\evil"), nullptr);
    std::filesystem::remove(m_outside.parent_path() / "evil.lua");
}

// A script that is refused in a loop cannot flood the log.
TEST_F(SandboxTest, RefusalsInALoopAreLoggedAFewTimesOnly)
{
    ASSERT_TRUE(LoadScripts({{"s", "for i = 1, 1000 do io.open('/etc/hostname') loadstring('\\27Lua') end\n"
                                    "Record('done')"}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"done"}));
    size_t lines = 0;
    for (const std::string& line : log)
        lines += line.find("Script 's'") != std::string::npos;
    EXPECT_EQ(lines, 21u) << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("Script 's'", "further refusals are not logged"));
}

TEST(GamePaths, InsideTheGameFolder)
{
    const struct
    {
        const char* path;
        bool inside;
    } cases[] = {
        {"Data\\Scripts\\a.lua", true}, {"a..b.lua", true},          {"Data/./x", true},
        {"..\\outside.txt", false},     {"Data\\..\\..\\x", false},  {"Data/..", false},
        {"/etc/passwd", false},         {"\\etc\\passwd", false},    {"C:\\Windows", false},
        {"c:x", false},                 {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsInsideGameFolder(c.path), c.inside) << c.path;
}
} // namespace
