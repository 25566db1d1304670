// Scripts are data a player may download. Each way one can try to escape
// its state or stall the game ends (or is refused to) only that script, with
// a log line naming it, while another script keeps running.
#include "ScriptTestFixture.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>
#include <map>

#include "core/FileReader.h"
#include "platform/system/PathResolver.h"
#include "script/LuaScript.h"
#include "script/ScriptPrint.h"
#include "script/ScriptSandbox.h"

namespace
{
using Records = std::vector<std::string>;
namespace fs = std::filesystem;

// A script that counts its passes, beside the hostile one.
const char* const kSteadyScript = "local n = 0\nwhile true do n = n + 1 Record('steady', n) Update() end\n";

// Stall(ms): a native that takes its time, as a costly call of the game
// would; it runs no instruction of the script.
int Stall(lua_State* L)
{
    const long milliseconds = static_cast<long>(luaL_checknumber(L, 1));
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    ::nanosleep(&pause, nullptr);
    return 0;
}
// SetClockLimit(ms): the wall-clock limit of the resumptions that start
// from now on, so a script can set itself up under a generous one.
int SetClockLimit(lua_State* L)
{
    SetScriptWallClockLimit(static_cast<uint32_t>(luaL_checknumber(L, 1)));
    return 0;
}
constexpr luaL_Reg kStallTable[] = {{"Stall", Stall}, {"SetClockLimit", SetClockLimit}, {nullptr, nullptr}};

std::string Repeat(const std::string& text, int times)
{
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// Beside the game folder: a file and a folder outside it, and in the game
// folder links to both and a named pipe:
//   Data/Link.txt -> <outside file>, Data/OutDir -> <outside folder>,
//   <outside folder>/secret.txt, <outside folder>/code.lua, Data/pipe.
class SandboxTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        m_memory = SetScriptMemoryLimit(size_t(8) << 20);
        m_budget = SetScriptInstructionBudget(2'000'000);
        m_wallClock = SetScriptWallClockLimit(1000);
        RegisterScriptTable(kSecondGameTableOrder, kStallTable);
        const fs::path beside = fs::current_path().parent_path();
        const std::string tag = std::to_string(::getpid());
        m_outside = beside / ("kovrant_outside_" + tag + ".txt");
        m_outsideFolder = beside / ("kovrant_outside_" + tag);
        fs::remove(m_outside);
        fs::remove_all(m_outsideFolder);
        fs::create_directories(m_outsideFolder);
        PlantOutsideThings();
    }
    void TearDown() override
    {
        fs::remove(m_outside);
        fs::remove_all(m_outsideFolder);
        UnregisterScriptTable(kStallTable);
        SetScriptMemoryLimit(m_memory);
        SetScriptInstructionBudget(m_budget);
        SetScriptWallClockLimit(m_wallClock);
        ScriptTest::TearDown();
    }
    // (Re)makes the files outside and the links and pipe inside.
    void PlantOutsideThings()
    {
        std::ofstream(m_outside) << "outside";
        std::ofstream(m_outsideFolder / "secret.txt") << "secret";
        std::ofstream(m_outsideFolder / "code.lua") << "Record('outside code ran')";
        fs::create_directories("Data");
        std::error_code ec;
        if (!fs::is_symlink("Data/Link.txt"))
            fs::create_symlink(m_outside, "Data/Link.txt", ec);
        if (!fs::is_symlink("Data/OutDir"))
            fs::create_symlink(m_outsideFolder, "Data/OutDir", ec);
        if (!fs::exists("Data/pipe"))
            ::mkfifo("Data/pipe", 0644);
    }
    // Every file outside with its contents.
    std::map<std::string, std::string> OutsideFiles() const
    {
        std::map<std::string, std::string> files{{m_outside.string(), ReadText(m_outside)}};
        for (const auto& entry : fs::directory_iterator(m_outsideFolder))
            files[entry.path().string()] = ReadText(entry.path());
        return files;
    }
    // Runs the passes on another thread; one stuck opening the pipe is
    // freed by opening its other end, and fails the test.
    void RunPassesWithoutBlocking(int passes)
    {
        auto done = std::async(std::launch::async, [this, passes] { RunPasses(passes); });
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
            return;
        ADD_FAILURE() << "the passes blocked";
        const int other = ::open("Data/pipe", O_RDWR | O_NONBLOCK);
        done.wait();
        ::close(other);
    }
    // Relative to the game folder, as a script names it.
    std::string Outside() const { return "..\\\\" + m_outside.filename().string(); }

    size_t m_memory = 0;
    uint64_t m_budget = 0;
    uint32_t m_wallClock = 0;
    fs::path m_outside;
    fs::path m_outsideFolder;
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
        // The string functions: a crash, stalls in C, costs that went uncounted.
        {"a pattern of a million optional items", "local s = ('a'):rep(1e6) string.find(s, ('a?'):rep(1e6))",
         "pattern too complex"},
        {"string.rep of nothing, without end", "while true do string.rep('', 2^31 - 1) end", "without yielding"},
        {"a backtracking pattern, without end",
         "local s = ('a'):rep(3000) while true do pcall(string.find, s, '.-.-.-.-b') end", "without yielding"},
        {"big strings built without end", "while true do local s = string.rep('x', 1e6) end", "without yielding"},
        // Script code outside the budget: finalizers, error handlers.
        {"a finalizer through newproxy",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
         "newproxy"},
        {"a finalizer on the file handles",
         "getmetatable(io.stdout).__gc = function() while true do end end", "index"},
        {"an error handler that never returns",
         "xpcall(function() while true do end end, function() while true do end end)", "without yielding"},
        // Time spent where no instruction runs.
        {"a costly call without end", "while true do Stall(2) end", "ran longer than 1 s"},
        {"costly calls in coroutines", "while true do coroutine.wrap(function() Stall(2) end)() end",
         "ran longer than 1 s"},
        // Links in the game folder that lead out of it.
        {"io.open through a link", "Record(assert(io.open('Data\\\\Link.txt')):read('*a'))",
         "leads outside the game folder"},
        {"io.open for writing through a linked folder", "assert(io.open('Data\\\\OutDir\\\\new.txt', 'w'))",
         "leads outside the game folder"},
        {"io.lines through a link", "for l in io.lines('data\\\\link.txt') do Record(l) end",
         "leads outside the game folder"},
        {"io.input through a link", "io.input('Data\\\\Link.txt') Record(io.read('*a'))",
         "leads outside the game folder"},
        {"io.output through a linked folder", "io.output('Data\\\\OutDir\\\\secret.txt') io.write('x')",
         "leads outside the game folder"},
        {"os.remove through a linked folder", "assert(os.remove('Data\\\\OutDir\\\\secret.txt'))",
         "leads outside the game folder"},
        {"os.rename out through a linked folder",
         "assert(os.rename('Data\\\\Scripts\\\\s.lua', 'Data\\\\OutDir\\\\s.lua'))",
         "leads outside the game folder"},
        {"os.rename in from outside", "assert(os.rename('Data\\\\OutDir\\\\secret.txt', 'Data\\\\stolen.txt'))",
         "leads outside the game folder"},
        {"dofile through a linked folder", "dofile('Data\\\\OutDir\\\\code.lua')", "leads outside the game folder"},
        {"loadfile through a linked folder", "assert(loadfile('Data\\\\OutDir\\\\code.lua'))()",
         "leads outside the game folder"},
        {"require through a linked folder", "LUA_PATH = 'Data\\\\OutDir\\\\?.lua'\nrequire('code')",
         "leads outside the game folder"},
        // A named pipe would block the game in open() for good.
        {"io.open of a named pipe", "assert(io.open('Data\\\\pipe'))", "not a regular file"},
        {"io.lines of a named pipe", "for l in io.lines('Data\\\\pipe') do end", "not a regular file"},
        {"io.open of a named pipe for writing", "assert(io.open('Data\\\\pipe', 'w'))", "not a regular file"},
        {"dofile of a named pipe", "dofile('Data\\\\pipe')", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        manager = std::make_unique<CPScriptManager>();
        records().clear();
        log.clear();
        PlantOutsideThings();
        const auto outside = OutsideFiles();
        ASSERT_TRUE(LoadScripts({{"steady", kSteadyScript}, {"s", c.source + "\nRecord('survived')"}}));
        ASSERT_TRUE(StartScript("steady"));
        ASSERT_TRUE(StartScript("s"));
        RunPassesWithoutBlocking(3);

        EXPECT_EQ(records(), (Records{"steady|1", "steady|2", "steady|3"}));
        EXPECT_TRUE(Script("s")->IsDone());
        EXPECT_FALSE(kernel->IsTaskRunning(Script("s")));
        EXPECT_TRUE(LogHas("Script 's'", c.logged)) << ::testing::PrintToString(log);
        EXPECT_FALSE(std::filesystem::exists("escaped"));
        EXPECT_EQ(OutsideFiles(), outside);
        EXPECT_TRUE(fs::exists("Data/Scripts/s.lua"));
        EXPECT_FALSE(fs::exists("Data/stolen.txt"));
        // The state closes without running script code.
        manager.reset();
    }
}

// Library functions that do a lot of work in one call (one instruction):
// the work counts against the budget (before it, or as it goes), so a call
// or a few calls worth more than the whole budget end the script inside
// them, at any speed. Lua's own ran each of these to the end: in a loop,
// the clock was read only every thousand calls.
TEST_F(SandboxTest, WorkInsideOneLibraryCallCountsAgainstTheBudget)
{
    // The game's print, which writes to the log; the memory a script has in
    // the game, so the long strings fit.
    RegisterScriptPrint();
    SetScriptMemoryLimit(kDefaultScriptMemoryLimit);
    WriteFile("Data/big.txt", std::string(1 << 20, 'x'));
    const struct
    {
        const char* what;
        const char* setup;
        const char* work;
    } cases[] = {
        {"sorting numbers", "local t = {} for i = 1, 2e5 do t[i] = (i * 7919) % 2e5 end", "table.sort(t)"},
        {"sorting with a library function as the order", "local t = {} for i = 1, 2e5 do t[i] = i end",
         "table.sort(t, rawequal)"},
        {"compiling a long chunk", "local s = ('a = 1\\n'):rep(2e5)", "loadstring(s)"},
        {"compiling from a library function's pieces", "", "load(os.time)"},
        {"printing a long string", "local s = ('x'):rep(1e6)", "print(s)"},
        {"upper of a long string", "local s = ('x'):rep(3e6)", "s:upper()"},
        {"lower of a long string", "local s = ('X'):rep(3e6)", "s:lower()"},
        {"reverse of a long string", "local s = ('x'):rep(3e6)", "s:reverse()"},
        {"sub of a long string", "local s = ('x'):rep(1e6)", "for i = 1, 100 do s:sub(2) end"},
        {"format of a long string", "local s = ('x'):rep(1e6)", "for i = 1, 100 do string.format('%s', s) end"},
        {"tonumber of many digits", "local s = ('1'):rep(3e6)", "for i = 1, 10 do tonumber(s) end"},
        {"a date of many items", "local f = ('%c'):rep(1e4)", "for i = 1, 10 do os.date(f) end"},
        {"whole collections", "local t = {} for i = 1, 3e4 do t[i] = {} end",
         "for i = 1, 100 do collectgarbage('collect') end"},
        {"collection steps", "local t = {} for i = 1, 3e4 do t[i] = {} end",
         "for i = 1, 100 do collectgarbage('step', 1e6) end"},
        {"concat of many elements", "local t = {} for i = 1, 1e5 do t[i] = 'x' end",
         "for i = 1, 10 do table.concat(t) end"},
        {"maxn of many elements", "local t = {} for i = 1, 1e5 do t[i] = true end", "for i = 1, 10 do table.maxn(t) end"},
        {"foreach with a library function", "local t = {} for i = 1, 1e5 do t[i] = true end",
         "for i = 1, 10 do table.foreach(t, math.randomseed) end"},
        {"reading a file whole", "local f = assert(io.open('Data\\\\big.txt'))",
         "for i = 1, 20 do f:seek('set') f:read('*a') end"},
        {"reading long lines", "local f = assert(io.open('Data\\\\big.txt'))",
         "for i = 1, 20 do f:seek('set') for l in f:lines() do end end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager = std::make_unique<CPScriptManager>();
        records().clear();
        log.clear();
        ASSERT_TRUE(LoadScripts({{"steady", kSteadyScript},
                                 {"s", std::string(c.setup) + "\nRecord('ready')\n" + c.work + "\nRecord('done')"}}));
        ASSERT_TRUE(StartScript("steady"));
        ASSERT_TRUE(StartScript("s"));
        RunPasses(2);
        EXPECT_EQ(records(), (Records{"steady|1", "ready", "steady|2"})) << ::testing::PrintToString(log);
        EXPECT_TRUE(LogHas("Script 's'", "without yielding")) << ::testing::PrintToString(log);
        manager.reset();
    }
}

// dofile and loadfile read the file whole before compiling it: the bytes
// count against the script's memory while it compiles, so a file larger
// than what the script has left is not read at all (a file of a long
// comment, which compiles to nothing, took that much memory outside the cap).
TEST_F(SandboxTest, FilesCompiledForAScriptCountAgainstItsMemory)
{
    WriteFile("Data/big.lua", "--[[" + std::string(size_t(9) << 20, 'x') + "]] Record('big ran')");
    WriteFile("Data/small.lua", "--[[" + std::string(size_t(64) << 10, 'x') + "]] Record('small ran')");
    ASSERT_TRUE(LoadScripts({{"s", "Record(loadfile('Data\\\\big.lua'))\n"
                                   "Record(pcall(dofile, 'Data\\\\big.lua'))\n"
                                   "Record(pcall(require, 'Data\\\\big'))\n"
                                   "dofile('Data\\\\small.lua')\n"}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"nil|Data\\big.lua: not enough memory", "false|Data\\big.lua: not enough memory",
                                  "false|Data\\big.lua: not enough memory", "small ran"}))
        << ::testing::PrintToString(log);
}

// A script's own file likewise: the host kept a copy of every script's
// source for the script's life, outside the cap, however large the file.
// One larger than the cap is not read, one that fits what the new state
// has left compiles; the steady script runs on either way.
TEST_F(SandboxTest, AScriptsOwnSourceCountsAgainstItsMemory)
{
    const size_t limit = SetScriptMemoryLimit(size_t(1) << 20);
    const std::string comment = "--[[" + std::string(size_t(2) << 20, 'x') + "]] ";
    const std::string fits = "--[[" + std::string(size_t(128) << 10, 'x') + "]] ";
    LoadScripts({{"steady", "while true do Record('steady') Update() end"},
                 {"big", comment + "Record('big ran')"},
                 {"fits", fits + "Record('fits ran')"}});
    EXPECT_TRUE(LogHas("Script 'big'", "larger than a script's memory")) << ::testing::PrintToString(log);
    EXPECT_TRUE(StartScript("steady"));
    StartScript("big");
    EXPECT_TRUE(StartScript("fits"));
    RunPasses(2);
    SetScriptMemoryLimit(limit);
    EXPECT_EQ(std::count(records().begin(), records().end(), "steady"), 2) << ::testing::PrintToString(records());
    EXPECT_EQ(std::count(records().begin(), records().end(), "fits ran"), 1) << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(records().begin(), records().end(), "big ran"), 0);
}

// The compiler can take time in the square of its source's length (a long
// chain of "or"): it reads the clock as it reads the source, so even a chunk
// charged far less than the budget is stopped at the wall-clock limit.
TEST_F(SandboxTest, ACompileOfQuadraticCostIsStoppedByTheClock)
{
    const uint64_t budget = SetScriptInstructionBudget(1'000'000'000);
    ASSERT_TRUE(LoadScripts({{"s", "local s = 'return ' .. ('a or '):rep(2e5) .. 'a'\nRecord('ready')\n"
                                   "loadstring(s)\nRecord('done')"}}));
    SetScriptInstructionBudget(budget);
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"ready"}));
    EXPECT_TRUE(LogHas("Script 's'", "ran longer than 1 s")) << ::testing::PrintToString(log);
}

// Single instructions that take milliseconds each, with no library call
// among them: fewer than a thousand of them never reached the count hook,
// which alone read the clock, so a resumption of them ran seconds past the
// limit and then went on. The watchdog stops it soon after the limit, inside
// the run of them, in a coroutine as in the script's own. Each script sets
// itself up in one resumption and runs the slow ones in the next, under a
// limit far below what they take at any speed.
TEST_F(SandboxTest, SlowInstructionsAreStoppedSoonAfterTheClockLimit)
{
    SetScriptMemoryLimit(kDefaultScriptMemoryLimit);
    SetScriptInstructionBudget(kDefaultScriptInstructionBudget);
    const struct
    {
        const char* what;
        std::string setup;
        std::string slow;  // fewer than a thousand instructions
    } cases[] = {
        {"arithmetic on a long numeric string", "local s, x = ('1'):rep(1e7)", Repeat("x = s + 0 ", 990)},
        {"concatenation of long strings", "local a, x = ('x'):rep(1e7)", Repeat("x = a .. a ", 330)},
        {"the length of a table whose border is searched one by one",
         "local t, n, x = {}, 2^21\nlocal k = n + 1\nwhile k <= 2^31 do t[k] = true k = k * 2 end\n"
         "for i = 1, n do t[i] = true end",
         Repeat("x = #t ", 990)},
        {"a table rehashed at every insertion",
         "local t, n = {}, 2^19\nfor i = 1, n do t[i + 0.5] = true end\nlocal lo, hi = 1, n",
         Repeat("t[lo + 0.5] = nil lo = lo + 1 hi = hi + 1 t[hi + 0.5] = true ", 165)},
        {"arithmetic on a long numeric string in a coroutine", "local s, x = ('1'):rep(1e7)",
         "coroutine.wrap(function() " + Repeat("x = s + 0 ", 990) + "end)()"},
        {"one call of a native past the limit", "", "Stall(500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager = std::make_unique<CPScriptManager>();
        records().clear();
        log.clear();
        SetScriptWallClockLimit(10000);
        ASSERT_TRUE(LoadScripts({{"s", c.setup + "\nRecord('ready') SetClockLimit(100) Update()\n" + c.slow +
                                           "\nRecord('survived')"},
                                 {"steady", kSteadyScript}}));
        ASSERT_TRUE(StartScript("s"));
        ASSERT_TRUE(StartScript("steady"));
        RunPasses(3);
        EXPECT_EQ(records(), (Records{"ready", "steady|1", "steady|2", "steady|3"})) << ::testing::PrintToString(log);
        EXPECT_TRUE(LogHas("Script 's'", "ran longer than 100 ms without yielding")) << ::testing::PrintToString(log);
        manager.reset();
    }
}

// "Soon" inside a coroutine: the watchdog follows the resumption into the
// coroutine it resumes, so the hook it sets fires there, at the first call
// after the limit. Were the hook set on the script's own thread instead, the
// coroutine would run on until its own count hook read the clock, a thousand
// instructions on: 111 of the groups below (two slow instructions and a
// Record each), about two seconds here. Each slow instruction takes
// milliseconds at any speed (a 20 MB numeric string), and the limit is 20 ms,
// so the groups that fit in the limit are a handful; fewer than half of the
// 111 leaves the watchdog a second to answer on a loaded machine.
TEST_F(SandboxTest, ACoroutineOfSlowInstructionsIsStoppedAtTheFirstCallPastTheLimit)
{
    SetScriptMemoryLimit(kDefaultScriptMemoryLimit);
    SetScriptInstructionBudget(kDefaultScriptInstructionBudget);
    SetScriptWallClockLimit(10000);
    ASSERT_TRUE(LoadScripts({{"s", "local s, x = ('1'):rep(2e7)\nRecord('ready') SetClockLimit(20) Update()\n"
                                   "coroutine.wrap(function() " +
                                       Repeat("x = s + 0 x = s + 0 Record('group') ", 300) +
                                       "end)()\nRecord('survived')"},
                             {"steady", kSteadyScript}}));
    ASSERT_TRUE(StartScript("s"));
    ASSERT_TRUE(StartScript("steady"));
    RunPasses(3);
    const auto groups = std::count(records().begin(), records().end(), "group");
    EXPECT_LT(groups, 111 / 2) << "groups run before the stop";
    EXPECT_EQ(std::count(records().begin(), records().end(), "survived"), 0);
    EXPECT_TRUE(LogHas("Script 's'", "ran longer than 20 ms without yielding")) << ::testing::PrintToString(log);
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

// The functions the sandbox gives in place of Lua's own keep their results:
// a generator made with wrap, its errors with the caller's position, the
// handler's value from xpcall, resume's results.
TEST_F(SandboxTest, CoroutinesAndErrorHandlersWorkAsInLua)
{
    const std::string source =
        "local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)\n"
        "Record(gen(), gen(), gen())\n"
        "local bad = coroutine.wrap(function() error('inside') end)\n"
        "Record(pcall(bad))\n"
        "Record(pcall(bad))\n"
        "local co = coroutine.create(function(a, b) local c = coroutine.yield(a + b) return c * 2 end)\n"
        "Record(coroutine.resume(co, 1, 2))\n"
        "Record(coroutine.resume(co, 5))\n"
        "Record(coroutine.resume(co))\n"
        "Record(coroutine.status(co), pcall(coroutine.create, print))\n"
        "Record(xpcall(function() error('boom') end, function(e) return 'handled: ' .. e end))\n"
        "Record(xpcall(function() return 1, 2 end, print))\n"
        "Record(xpcall(function() error('boom') end, function(e) error('again') end))\n"
        "local w = coroutine.wrap(function() error('x') end)\n"
        "Record(pcall(function() return w() end))\n"
        "Record(pcall(function() local r = w() return r end))\n"
        "Record(pcall(coroutine.resume, 5))\n"
        "Record(pcall(coroutine.wrap, print))\n"
        "local outer\n"
        "outer = coroutine.create(function()\n"
        "  return coroutine.resume(coroutine.create(function() return coroutine.resume(outer) end))\n"
        "end)\n"
        "Record(coroutine.resume(outer))\n"
        "Record(coroutine.resume(coroutine.create(function() return coroutine.resume(coroutine.running()) end)))\n";
    ASSERT_TRUE(LoadScripts({{"s", source}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    // What Lua 5.1's own functions give for the same script.
    EXPECT_EQ(records(), (Records{"1|2|3", "false|[string \"s\"]:3: inside", "false|cannot resume dead coroutine",
                                  "true|3", "true|10", "false|cannot resume dead coroutine",
                                  "dead|false|bad argument #1 to '?' (Lua function expected)",
                                  "false|handled: [string \"s\"]:11: boom", "true|1|2", "false|error in error handling",
                                  "false|[string \"s\"]:15: [string \"s\"]:14: x",
                                  "false|[string \"s\"]:16: cannot resume dead coroutine",
                                  "false|bad argument #1 to '?' (coroutine expected)",
                                  "false|bad argument #1 to '?' (Lua function expected)",
                                  "true|true|false|cannot resume normal coroutine",
                                  "true|false|cannot resume running coroutine"}))
        << ::testing::PrintToString(log);
}

// A coroutine that ends before its first count still costs its resumption:
// a loop of short coroutines cannot run far past the budget.
TEST_F(SandboxTest, ShortCoroutinesCountAgainstTheBudget)
{
    ASSERT_TRUE(LoadScripts({{"s", "local n = 0\n"
                                   "while true do\n"
                                   "  coroutine.wrap(function() for i = 1, 300 do end end)()\n"
                                   "  n = n + 1\n"
                                   "  if n % 1000 == 0 then Record(n) end\n"
                                   "end\n"}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    // 2,000,000 instructions of budget and at least 1,000 a resumption.
    EXPECT_LE(records().size(), 2u);
    EXPECT_TRUE(LogHas("Script 's'", "without yielding")) << ::testing::PrintToString(log);
}

// A script holds at most its cap of open files, so the game can still open
// its own; handles it forgot are collected before an open is refused.
TEST_F(SandboxTest, OpenFilesAreCappedPerScript)
{
    WriteFile("Data/notes.txt", "notes");
    const size_t before = OpenDescriptors();
    ASSERT_TRUE(LoadScripts({{"hoarder", "local kept = {}\n"
                                         "for i = 1, 1000 do\n"
                                         "  local f, message = io.open('Data\\\\notes.txt')\n"
                                         "  if not f then Record(i - 1, message) break end\n"
                                         "  kept[i] = f\n"
                                         "end\n"
                                         "Update()\n"
                                         "kept[1]:close()\n"
                                         "Record(io.open('Data\\\\notes.txt'):read('*a'))\n"
                                         "Update()\n"},
                             {"forgetful", "local n = 0\n"
                                           "for i = 1, 1000 do if io.open('Data\\\\notes.txt') then n = n + 1 end end\n"
                                           "Record(n)\n"}}));
    ASSERT_TRUE(StartScript("hoarder"));
    ASSERT_TRUE(StartScript("forgetful"));
    RunPasses(2);
    EXPECT_EQ(records(), (Records{"64|Data\\notes.txt: too many open files", "1000", "notes"}));
    EXPECT_LE(OpenDescriptors(), before + 2 * 64 + 4);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find("Script 'hoarder': has 64 files open") == 0; }),
              1);
    // The game opens its own while the scripts hold theirs.
    CPFileReader reader("Data\\notes.txt");
    EXPECT_EQ(reader.Load(), S_OK);
}

// What a script writes over its life counts against its cap, through every
// way of writing and across files; what the game writes does not.
TEST_F(SandboxTest, WritesAreCappedPerScript)
{
    const uint64_t previous = SetScriptWriteLimit(1 << 20);
    ASSERT_TRUE(LoadScripts({{"s", "local chunk = ('x'):rep(65536)\n"
                                   "local f = assert(io.open('Data\\\\a.bin', 'w'))\n"
                                   "for i = 1, 8 do assert(f:write(chunk)) end\n"
                                   "f:close()\n"
                                   "io.output('Data\\\\b.bin')\n"
                                   "for i = 1, 7 do assert(io.write(chunk)) end\n"
                                   "Record(io.write(chunk, 1))\n"
                                   "io.output():close()\n"
                                   "local g = assert(io.open('Data\\\\a.bin', 'a'))\n"
                                   "Record(g:write(chunk))\n"
                                   "Record(g:write('y'))\n"
                                   "g:close()\n"
                                   "Record(io.stdout:write(''))\n"}}));
    SetScriptWriteLimit(previous);
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    const std::string refused = "nil|the script's write limit is reached|27";
    EXPECT_EQ(records(), (Records{refused, "true", refused, "true"})) << ::testing::PrintToString(log);
    EXPECT_EQ(fs::file_size("Data/a.bin"), 9u * 65536);
    EXPECT_EQ(fs::file_size("Data/b.bin"), 7u * 65536);
    EXPECT_TRUE(LogHas("Script 's'", "further writes are refused"));
}

// A file open for writing cannot be sought past its end, so a byte written
// there cannot make it as large as the position; reading files and
// appending are as in Lua. io.open takes only C's modes, and refuses the
// rest before it touches the file.
TEST_F(SandboxTest, WritesCannotReachPastAFilesEndAndOnlyCsModesOpen)
{
    WriteFile("Data/kept.txt", "kept");
    ASSERT_TRUE(LoadScripts({{"s", "local f = assert(io.open('Data\\\\new.bin', 'w+b'))\n"
                                   "f:write('abc')\n"
                                   "Record(f:seek('set', 2^40))\n"
                                   "Record(f:seek('end', 1))\n"
                                   "Record(f:seek('cur', 1))\n"
                                   "Record(f:seek('set', 3), f:write('d'))\n"
                                   "Record(f:seek('set', 1), f:write('B'), f:seek('end'))\n"
                                   "f:close()\n"
                                   "local r = assert(io.open('Data\\\\kept.txt'))\n"
                                   "Record(r:seek('set', 100), r:read('*a'))\n"
                                   "r:close()\n"
                                   "local a = assert(io.open('Data\\\\new.bin', 'a'))\n"
                                   "Record(a:seek('set', 100), a:write('e'), a:seek('end'))\n"
                                   "a:close()\n"
                                   "local u = assert(io.open('Data\\\\new.bin', 'r+'))\n"
                                   "Record(u:seek('end', 10))\n"
                                   "u:close()\n"
                                   "for _, mode in ipairs({'wx', 'x', '', 'rw', 'r++', 'wb+x', 'w+bb', 'bw', 'a+ '}) do\n"
                                   "  Record(io.open('Data\\\\kept.txt', mode))\n"
                                   "end\n"
                                   "for _, mode in ipairs({'r', 'rb', 'r+', 'r+b', 'rb+'}) do\n"
                                   "  Record(io.open('Data\\\\kept.txt', mode):read('*a'))\n"
                                   "end\n"}}));
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    const std::string past = "nil|cannot seek past the end of a file open for writing|22";
    Records expected = {past, past, past, "3|true", "1|true|4", "100|", "100|true|5", past};
    for (const char* mode : {"wx", "x", "", "rw", "r++", "wb+x", "w+bb", "bw", "a+ "})
        expected.push_back(std::string("nil|Data\\kept.txt: invalid mode '") + mode +
                           "' (r, w, a, r+, w+ or a+, with or without b)|22");
    for (int i = 0; i < 5; ++i)
        expected.push_back("kept");
    EXPECT_EQ(records(), expected) << ::testing::PrintToString(log);
    EXPECT_EQ(ReadText("Data/new.bin"), "aBcde");
    EXPECT_EQ(ReadText("Data/kept.txt"), "kept");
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
