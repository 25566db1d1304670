// What all scripts together may take: memory, bytes written, files created
// and the time of one pass. Scripts each within their own limits are
// refused at the game-wide bound with a line naming the one that asked; the
// bound's last eighth stays for scripts that have taken little; a pass that
// has run its time ends the script that ran past it and puts the rest off.
#include "ScriptTestFixture.h"

#include <time.h>

#include <algorithm>

#include "script/LuaScript.h"
#include "script/ScriptCommand.h"
#include "script/ScriptCommandQueue.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTotals.h"

namespace
{
using Records = std::vector<std::string>;
namespace fs = std::filesystem;

// Stall(ms): a native that takes its time and runs no instruction.
int Stall(lua_State* L)
{
    const long milliseconds = static_cast<long>(luaL_checknumber(L, 1));
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000};
    ::nanosleep(&pause, nullptr);
    return 0;
}
constexpr luaL_Reg kStallTable[] = {{"Stall", Stall}, {nullptr, nullptr}};

size_t Lines(const std::vector<std::string>& log, const std::string& a, const std::string& b)
{
    return size_t(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    }));
}

// Every amount starts from nothing, under limits the test sets.
class ScriptTotalsTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        for (ScriptTotal kind : {ScriptTotal::Memory, ScriptTotal::Writes, ScriptTotal::Files})
            TakeFromScriptTotal(kind, UINT64_MAX);
        m_limits = GetScriptTotalLimits();
        m_wallClock = SetScriptWallClockLimit(2000);
        RegisterScriptTable(kSecondGameTableOrder, kStallTable);
    }
    void TearDown() override
    {
        UnregisterScriptTable(kStallTable);
        SetScriptWallClockLimit(m_wallClock);
        SetScriptTotalLimits(m_limits);
        ScriptTest::TearDown();
        for (ScriptTotal kind : {ScriptTotal::Memory, ScriptTotal::Writes, ScriptTotal::Files})
            TakeFromScriptTotal(kind, UINT64_MAX);
    }
    void SetLimits(uint64_t memory, uint64_t writes, uint64_t files, uint32_t passMilliseconds)
    {
        SetScriptTotalLimits(ScriptTotalLimits{memory, writes, files, passMilliseconds});
    }

    ScriptTotalLimits m_limits;
    uint32_t m_wallClock = 0;
};

} // namespace

// Seven eighths of a bound are anyone's; the last eighth only for a script
// that has taken at most a sixty-fourth, and never past the bound.
TEST_F(ScriptTotalsTest, ABoundsLastEighthIsKeptForScriptsThatTookLittle)
{
    SetLimits(uint64_t(64) << 20, uint64_t(64) << 20, 1024, 10'000);
    const struct
    {
        uint64_t taken, own, amount;
        bool admitted;
    } cases[] = {
        {0, 0, 896, true},     {895, 500, 1, true},  {896, 500, 1, false}, {896, 0, 16, true},
        {896, 15, 1, true},    {896, 16, 1, false},  {896, 0, 17, false},  {1023, 0, 1, true},
        {1024, 0, 1, false},   {1000, 8, 30, false}, {0, 0, 1025, false},  {5, 0, UINT64_MAX, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.taken) + " " + std::to_string(c.own) + " " + std::to_string(c.amount));
        TakeFromScriptTotal(ScriptTotal::Files, UINT64_MAX);
        AddToScriptTotal(ScriptTotal::Files, c.taken);
        EXPECT_EQ(ScriptTotalAdmits(ScriptTotal::Files, c.own, c.amount), c.admitted);
    }
    TakeFromScriptTotal(ScriptTotal::Files, UINT64_MAX);
    AddToScriptTotal(ScriptTotal::Files, 3);
    TakeFromScriptTotal(ScriptTotal::Files, 5);
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Files), 0u);
}

// A script creates at most its bound of files; one it removes, or replaces
// by a rename, gives one back, and opening a file that exists creates none.
TEST_F(ScriptTotalsTest, FilesCreatedAreBoundedPerScriptLessThoseRemoved)
{
    WriteFile("Data/old.txt", "old");
    const uint32_t previous = SetScriptFileCreationLimit(3);
    ASSERT_TRUE(LoadScripts({{"s", "local function make(name, mode)\n"
                                   "  local f, why = io.open('Data\\\\' .. name, mode or 'w')\n"
                                   "  if f then f:write(name) f:close() return 'made' end\n"
                                   "  return why\n"
                                   "end\n"
                                   "Record(make('a'), make('b'), make('c'), make('d'), make('old.txt', 'a'), make('a'))\n"
                                   "Record(os.remove('Data\\\\a'), make('d'), make('e'))\n"
                                   "Record(os.rename('Data\\\\d', 'Data\\\\b'), make('e'))\n"
                                   "Record(os.rename('Data\\\\e', 'Data\\\\f'), make('g'))\n"
                                   "io.output('Data\\\\h')\n"}}));
    SetScriptFileCreationLimit(previous);
    ASSERT_TRUE(StartScript("s"));
    RunPasses(1);
    const std::string refused = "Data\\d: the script may create no more files";
    EXPECT_EQ(records(), (Records{"made|made|made|" + refused + "|made|made",
                                  "true|made|Data\\e: the script may create no more files", "true|made",
                                  "true|Data\\g: the script may create no more files"}))
        << ::testing::PrintToString(log);
    EXPECT_EQ(Lines(log, "Script 's': io.open: has created 3 files, the most a script may", ""), 1u)
        << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("Script 's': error", "the script may create no more files"));
    EXPECT_FALSE(fs::exists("Data/g"));
    EXPECT_FALSE(fs::exists("Data/h"));
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Files), 3u);
}

// Only a file a script made and removes gives its room back: removing files
// that were there before makes no room for any script.
TEST_F(ScriptTotalsTest, RemovingFilesThatWereThereBeforeGivesNoRoom)
{
    WriteFile("Data/old1.txt", "old");
    WriteFile("Data/old2.txt", "old");
    ASSERT_TRUE(LoadScripts({{"maker", "assert(io.open('Data\\\\new.txt', 'w')):close()\n"},
                             {"remover", "Record(os.remove('Data\\\\old1.txt'), os.remove('Data\\\\old2.txt'))\n"}}));
    const uint64_t before = GetScriptTotal(ScriptTotal::Files);
    ASSERT_TRUE(StartScript("maker"));
    ASSERT_TRUE(StartScript("remover"));
    RunPasses(1);
    EXPECT_EQ(records(), (Records{"true|true"})) << ::testing::PrintToString(log);
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Files), before + 1);
}

// Memory: the heaps of every state count together; a script holding much is
// refused (its "not enough memory"), one holding little still gets what it
// asks; a closed state gives its memory back.
TEST_F(ScriptTotalsTest, TheMemoryOfAllScriptsIsBounded)
{
    const size_t previousMemory = SetScriptMemoryLimit(size_t(40) << 20);
    SetLimits(uint64_t(64) << 20, uint64_t(64) << 20, 1024, 10'000);
    const char* const holder = "local kept = {}\n"
                               "for i = 1, 30 do kept[i] = ('m'):rep(1048576 - 32) .. i end\n"
                               "Record('held 30 MiB')\n"
                               "while true do Update() end\n";
    ASSERT_TRUE(LoadScripts({{"first", holder},
                             {"second", holder},
                             {"light", "Update() Update() local t = {} for i = 1, 1e4 do t[i] = i end\n"
                                       "Record('light took', #t) while true do Update() end\n"}}));
    SetScriptMemoryLimit(previousMemory);
    ASSERT_TRUE(StartScript("first", 20));
    ASSERT_TRUE(StartScript("second", 21));
    ASSERT_TRUE(StartScript("light", 22));
    RunPasses(3);
    EXPECT_EQ(records(), (Records{"held 30 MiB", "light took|10000"})) << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("Script 'second': the scripts together hold", "of the 64 MiB they may hold"))
        << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("Script 'second': error", "not enough memory"));
    EXPECT_FALSE(LogHas("Script 'first'"));
    EXPECT_FALSE(LogHas("Script 'light'"));
    EXPECT_LE(GetScriptTotal(ScriptTotal::Memory), uint64_t(64) << 20);
    EXPECT_GT(GetScriptTotal(ScriptTotal::Memory), uint64_t(30) << 20);
    manager.reset();
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Memory), 0u);
}

// Commands queued for a script count toward the memory of all scripts and
// leave it as they are read.
TEST_F(ScriptTotalsTest, QueuedCommandsCountTowardTheMemoryOfAllScripts)
{
    SetLimits(uint64_t(64) << 20, uint64_t(64) << 20, 1024, 10'000);
    ASSERT_TRUE(LoadScripts({{"reader", "while true do Update() end\n"}}));
    ASSERT_TRUE(StartScript("reader"));
    RunPasses(1);
    const uint64_t before = GetScriptTotal(ScriptTotal::Memory);
    CPLuaScript* reader = Script("reader");
    reader->Start();
    const std::string param(1000, 'p');
    for (int i = 0; i < 10; ++i)
        manager->PostToScript("reader", "note", param);
    const uint64_t queued = reader->GetQueue().Bytes();
    EXPECT_GE(queued, 10u * 1000);
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Memory), before + queued);
    while (reader->SetNextCommand()) {
    }
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Memory), before);

    // Past seven eighths of the bound, a queue already holding more than a
    // sixty-fourth takes no more: the command is dropped with one line.
    for (int i = 0; i < 40; ++i)
        manager->PostToScript("reader", "note", std::string(60000, 'q'));
    AddToScriptTotal(ScriptTotal::Memory, (uint64_t(56) << 20) - GetScriptTotal(ScriptTotal::Memory));
    const size_t held = reader->GetQueueSize();
    manager->PostToScript("reader", "note", "x");
    EXPECT_EQ(reader->GetQueueSize(), held);
    EXPECT_EQ(Lines(log, "Script 'reader': commands sent to it are dropped: the scripts together hold", ""), 1u)
        << ::testing::PrintToString(log);
}

// Bytes written and files created by all scripts: the first script takes
// seven eighths of each bound; the next is refused (a line naming it),
// except for the little a script that has taken little may still have.
TEST_F(ScriptTotalsTest, WritesAndFilesOfAllScriptsAreBounded)
{
    SetLimits(uint64_t(64) << 20, uint64_t(640) << 10, 64, 10'000);
    ASSERT_TRUE(LoadScripts({{"first", "local f = assert(io.open('Data\\\\first.bin', 'w'))\n"
                                       "for i = 1, 8 do assert(f:write(('w'):rep(65536))) end\n"
                                       "assert(f:write(('w'):rep(49152)))\n"
                                       "f:close()\n"
                                       "for i = 1, 55 do assert(io.open('Data\\\\first' .. i, 'w')):close() end\n"
                                       "Record('first done')\n"},
                             {"second", "local f = assert(io.open('Data\\\\second.bin', 'w'))\n"
                                        "Record(f:write(('w'):rep(65536)))\n"
                                        "Record(f:write(('w'):rep(4096)))\n"
                                        "Record(f:write(('w'):rep(8192)))\n"
                                        "f:close()\n"
                                        "Record(io.open('Data\\\\second1', 'w'))\n"}}));
    ASSERT_TRUE(StartScript("first", 20));
    ASSERT_TRUE(StartScript("second", 21));
    RunPasses(1);
    // 560 KiB and 56 files are anyone's; second's .bin and its 4 KiB are of
    // the eighth kept for scripts that took at most a sixty-fourth (1 file,
    // 10 KiB).
    const std::string refused = "nil|the script's write limit is reached|27";
    EXPECT_EQ(records(), (Records{"first done", refused, "true", refused,
                                  "nil|Data\\second1: the script may create no more files|122"}))
        << ::testing::PrintToString(log);
    EXPECT_EQ(Lines(log, "Script 'second': the scripts together have written 560 KiB of the 640 KiB",
                    "further writes are refused"),
              1u)
        << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("Script 'second': io.open: the scripts together have created 57 files of the 64",
                       "no more are created"));
    EXPECT_FALSE(LogHas("Script 'first'"));
    EXPECT_EQ(fs::file_size("Data/first.bin"), 8u * 65536 + 49152);
    EXPECT_EQ(fs::file_size("Data/second.bin"), 4096u);
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Files), 57u);
    EXPECT_EQ(GetScriptTotal(ScriptTotal::Writes), uint64_t(564) << 10);
}

// One pass over all scripts takes at most its time: the script that runs
// past it ends with a line, the ones after it wait for the next pass (once
// said), and a script put off is owed the next pass before the others, so
// one that fills every pass cannot keep it from running.
TEST_F(ScriptTotalsTest, APassOverAllScriptsEndsTheOneThatRunsPastItAndPutsTheRestOff)
{
    SetLimits(uint64_t(512) << 20, uint64_t(256) << 20, 1024, 1000);
    const char* const steady = "local n = 0 while true do n = n + 1 Record('steady', n) Update() end\n";
    {
        SCOPED_TRACE("two that take most of a pass");
        ASSERT_TRUE(LoadScripts({{"slow", "while true do Stall(400) Update() end\n"},
                                 {"slower", "while true do Stall(700) Update() end\n"},
                                 {"steady", steady}}));
        ASSERT_TRUE(StartScript("slow", 20));
        ASSERT_TRUE(StartScript("slower", 21));
        ASSERT_TRUE(StartScript("steady", 22));
        RunPasses(3);
        EXPECT_EQ(records(), (Records{"steady|1", "steady|2"})) << ::testing::PrintToString(log);
        EXPECT_TRUE(LogHas("Script 'slower': error", "ran past the 1 s all scripts together may take in one pass"))
            << ::testing::PrintToString(log);
        EXPECT_EQ(Lines(log, "Script 'steady': waits for the next pass: the scripts together have run", ""), 1u);
        EXPECT_FALSE(LogHas("Script 'slow'"));
    }
    manager = std::make_unique<CPScriptManager>();
    records().clear();
    log.clear();
    {
        SCOPED_TRACE("one that fills every pass");
        ASSERT_TRUE(LoadScripts(
            {{"filler", "while true do for i = 1, 95 do Stall(10) end Update() end\n"}, {"steady", steady}}));
        ASSERT_TRUE(StartScript("filler", 20));
        ASSERT_TRUE(StartScript("steady", 21));
        RunPasses(3);
        EXPECT_EQ(records(), (Records{"steady|1", "steady|2"})) << ::testing::PrintToString(log);
        EXPECT_TRUE(LogHas("Script 'filler': error", "ran past the 1 s all scripts together may take in one pass"))
            << ::testing::PrintToString(log);
    }
}

// A script that starts with all but a little of the pass left is told of
// its own limit, as a script alone is, but it too stops where the pass ends:
// here after 2 s, not 0.18 s later (the watchdog's answer comes within the
// 0.09 s between the two).
TEST_F(ScriptTotalsTest, NoResumptionRunsPastWhatThePassHasLeft)
{
    SetLimits(uint64_t(512) << 20, uint64_t(256) << 20, 1024, 2000);
    ASSERT_TRUE(LoadScripts({{"first", "while true do Stall(180) Update() end\n"},
                             {"hog", "while true do Stall(5) end\n"}}));
    ASSERT_TRUE(StartScript("first", 20));
    ASSERT_TRUE(StartScript("hog", 21));
    RunPasses(1);
    EXPECT_TRUE(LogHas("Script 'hog': error", "ran longer than 2 s without yielding")) << ::testing::PrintToString(log);
    EXPECT_GE(GetScriptPassTimeUsed(), int64_t(2000) * 1000000);
    EXPECT_LT(GetScriptPassTimeUsed(), int64_t(2090) * 1000000) << "the pass ran past its 2 s";
}
