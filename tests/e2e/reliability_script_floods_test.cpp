// Whole-program runs with scripts that flood what no per-script cap
// counted: the bonus list, the saves with names of megabytes, new files, and
// many scripts each within its own limits that add up. The steady "main"
// runs to its end, one line names the script refused, and what was refused
// is not kept: the program's peak memory is compared with a run of the same
// folder and an idle script, the folder's bytes and files with what it held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostileScripts.h"
#include "ProgramRun.h"

namespace
{
namespace fs = std::filesystem;

constexpr uint64_t kMiB = uint64_t(1) << 20;

struct FolderSize
{
    uint64_t bytes = 0;
    size_t files = 0;
};

FolderSize SizeOf(const fs::path& folder)
{
    FolderSize size;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            size.bytes += entry.file_size();
            ++size.files;
        }
    }
    return size;
}

// The peak of a run of the folder with an idle "h" beside the steady main,
// measured once.
uint64_t IdlePeak()
{
    static const uint64_t peak = [] {
        GameFolder game;
        WriteHostileGame(game, "while true do Update() end\n");
        const ProgramResult run = game.Run({}, 60);
        EXPECT_EQ(run.exitCode, 0) << run.log;
        return run.peakResidentBytes;
    }();
    return peak;
}

// Says the peak of the run against the idle one, for the figures.
std::string PeakText(const ProgramResult& run)
{
    return "peak " + std::to_string(run.peakResidentBytes >> 20) + " MiB, idle " + std::to_string(IdlePeak() >> 20) +
           " MiB";
}

// A game folder where the steady main starts the scripts h1 .. hN (each
// through an interface whose layout names it), says the longest wall time
// between two of its passes and ends the program after 40.
void WriteScriptsTogether(GameFolder& game, const std::vector<std::string>& sources)
{
    std::string list = "main t_system\r\n", main;
    for (size_t i = 1; i <= sources.size(); ++i) {
        const std::string name = "h" + std::to_string(i);
        list += name + " t_system\r\n";
        game.Write("Data/Interface/" + name + "1024.int",
                   name + "\r\nmenu.tga,256,256\r\nlight,off,0,0,0,0,0,0,smooth\r\n");
        game.Write("Data/Scripts/" + name + ".lua", sources[i - 1]);
        main += "ActivateInterface(CreateInterface('" + name + "', 0))\n";
    }
    main += "local pass, last, longest = 0, os.time(), 0\n"
            "while true do\n"
            "  pass = pass + 1\n"
            "  local now = os.time()\n"
            "  longest = math.max(longest, now - last)\n"
            "  last = now\n"
            "  print('steady pass ' .. pass)\n"
            "  if pass == 40 then print('longest gap ' .. longest .. ' s') KillAllTasks() end\n"
            "  Update()\n"
            "end\n";
    game.Write("Data/Scripts/list.dat", list);
    game.Write("Data/Scripts/main.lua", main);
}

// The longest gap between the steady script's passes, in whole seconds.
int LongestGap(const ProgramResult& run)
{
    const size_t at = run.Where("longest gap ");
    return at == std::string::npos ? -1 : std::stoi(run.log.substr(at + 12));
}
} // namespace

// 30 million AddBonus calls made 1.5 GB of entries: the list keeps 4096, the
// rest are refused with one line, and the list still erases and clears.
TEST(ReliabilityFloods, ABonusFloodIsBoundedAndTheListStillWorks)
{
    const uint64_t idle = IdlePeak();
    GameFolder game;
    WriteHostileGame(game, "for pass = 1, 30 do\n"
                           "  for i = 1, 1e5 do AddBonus(nil, i) end\n"
                           "  Update()\n"
                           "end\n"
                           "print('bonus entries ' .. GetBonusesCount())\n"
                           "local m = CreateInterface('h', 0)\n"
                           "for i = 1, 20 do EraseBonus(m) EraseBonus(nil) end\n"
                           "print('after erasing ' .. GetBonusesCount())\n"
                           "ClearBonuses()\n"
                           "print('after clearing ' .. GetBonusesCount(), AddBonus(m, 1), GetBonusesCount())\n"
                           "while true do Update() end\n");
    const ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    EXPECT_TRUE(run.Said("bonus entries 4096")) << run.log;
    EXPECT_TRUE(run.Said("after erasing 4076")) << run.log;
    EXPECT_TRUE(run.Said("after clearing 0\tnil\t1")) << run.log;
    EXPECT_TRUE(run.Said("Script 'h': AddBonus: the bonus list holds 4096 entries, the most it keeps")) << run.log;
    // 3 million entries took more than 150 MB.
    EXPECT_LT(run.peakResidentBytes, idle + 48 * kMiB) << PeakText(run);
}

// A 16 MB name saved into the six slots wrote 96 MB beside the script's own
// 64 MiB: the name is refused, and the slots count against the write cap.
TEST(ReliabilityFloods, LongNamesIntoEverySlotAreRefusedAndSavesCountAgainstTheWriteCap)
{
    GameFolder game;
    WriteHostileGame(game, "local name = ('x'):rep(16e6)\n"
                           "print('refused', SetProfileName(name), SetPlayerName(name), NewPlayer(name))\n"
                           "for i = 0, 5 do\n"
                           "  SetProfileName('slot' .. i)\n"
                           "  SaveGame()\n"
                           "  SetProfileName(name)\n"
                           "  SaveGame()\n"
                           "  Update()\n"
                           "end\n"
                           "print('profile name of ' .. #GetProfileName())\n"
                           "local chunk = ('y'):rep(1048576)\n"
                           "local f = assert(io.open('Data\\\\flood.bin', 'w'))\n"
                           "for _, piece in ipairs({chunk, ('y'):rep(1024), 'y'}) do\n"
                           "  while f:write(piece) do end\n"
                           "end\n"
                           "f:close()\n"
                           "DeleteSave('save5.sav')\n"
                           "print('saving at the cap', SaveGame())\n"
                           "while true do Update() end\n");
    const FolderSize before = SizeOf(game.Path());
    const ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    EXPECT_TRUE(run.Said("Script 'h': SetProfileName: a name of 16000000 characters is longer than the 64 a "
                         "profile keeps; refused"))
        << run.log;
    EXPECT_TRUE(run.Said("profile name of 5\n")) << run.log;
    EXPECT_TRUE(run.Said("saving at the cap\tnil\tSaveGame: the script's write limit is reached")) << run.log;
    // The script's own 64 MiB, and the names it handed over, refused.
    EXPECT_LT(run.peakResidentBytes, IdlePeak() + 384 * kMiB) << PeakText(run);
    const FolderSize after = SizeOf(game.Path());
    // The game's own files (config.cfg at exit) may grow a little.
    EXPECT_LE(after.bytes, before.bytes + 64 * kMiB + 64 * 1024)
        << "what the script wrote, saves and all, is within its cap";
    for (int slot = 0; slot < 6; ++slot) {
        const fs::path file = game.Path() / "Data/Saves" / ("save" + std::to_string(slot) + ".sav");
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_LT(fs::file_size(file), 1024u) << file;
    }
}

// Files made without end: every lookup that misses lists the folder, and
// 20,000 files made one take 17 ms. A script makes at most 256.
TEST(ReliabilityFloods, AFileFloodStopsAtTheFilesAScriptMayCreate)
{
    GameFolder game;
    WriteHostileGame(game, "local made, why = 0\n"
                           "for pass = 1, 4 do\n"
                           "  for i = 1, 500 do\n"
                           "    local f\n"
                           "    f, why = io.open('Data\\\\f' .. pass .. '_' .. i, 'w')\n"
                           "    if f then f:close() made = made + 1 end\n"
                           "  end\n"
                           "  Update()\n"
                           "end\n"
                           "print('files made ' .. made, why)\n"
                           "while true do Update() end\n");
    const FolderSize before = SizeOf(game.Path());
    const ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    EXPECT_TRUE(run.Said("files made 256\tData\\f4_500: the script may create no more files")) << run.log;
    EXPECT_TRUE(run.Said("Script 'h': io.open: has created 256 files, the most a script may")) << run.log;
    EXPECT_LE(SizeOf(game.Path()).files, before.files + 256 + 16);
    EXPECT_LT(run.peakResidentBytes, IdlePeak() + 128 * kMiB) << PeakText(run);
}

// A main thread that yields something else than Update()'s 7 is stopped, and
// says so.
TEST(ReliabilityFloods, AnOtherYieldIsSaid)
{
    ExpectHostileEndsBesideASteadyScript("Update() coroutine.yield(0)", "yielded 0, not Update()'s 7", "h");
}

// Nine scripts, each within its own limits, that burn wall time: one pass
// took 36 s. A pass over all scripts takes at most 10 s; the script that runs
// past it ends with a line, the rest wait for the next pass. The scripts
// wait on the clock, not on the machine's speed.
TEST(ReliabilityFloods, ScriptsTogetherCannotStopAPassLongerThanItsLimit)
{
    std::vector<std::string> sources;
    for (int i = 0; i < 9; ++i)
        sources.push_back("local stop = os.time() + 3\n"
                          "while os.time() < stop do IsFileExists('Data\\\\nothing') end\n"
                          "while true do Update() end\n");
    GameFolder game;
    WriteScriptsTogether(game, sources);
    const ProgramResult run = game.Run({}, 110);
    ExpectSteadyToTheEnd(run);
    const int gap = LongestGap(run);
    // Nine of 2 to 3 s each would hold one pass 18 s or more.
    EXPECT_GE(gap, 0) << run.log;
    EXPECT_LE(gap, 14) << run.log;
    EXPECT_TRUE(run.Said("ran past the 10 s all scripts together may take in one pass")) << run.log;
    EXPECT_TRUE(run.Said("waits for the next pass: the scripts together have run")) << run.log;
    EXPECT_LT(run.peakResidentBytes, IdlePeak() + 128 * kMiB) << PeakText(run);
}

// Scripts each within their own memory, writes and files add up: 24
// holding 56 MiB each, nine writing 60 MiB each, nine creating 200 files
// each. The scripts together hold at most 512 MiB, write at most 256 MiB (the
// folder's cap) and create at most 1024 files; the one refused is named.
TEST(ReliabilityFloods, ScriptsTogetherAreBoundedInMemoryWritesAndFiles)
{
    const uint64_t idle = IdlePeak();
    // count sources, each with its number in place of "#".
    auto many = [](int count, const std::string& source) {
        std::vector<std::string> sources;
        for (int i = 1; i <= count; ++i) {
            std::string numbered = source;
            std::replace(numbered.begin(), numbered.end(), '#', char('a' + i));
            sources.push_back(numbered);
        }
        return sources;
    };
    const struct
    {
        const char* what;
        std::vector<std::string> sources;
        const char* logged;
    } cases[] = {
        {"memory",
         many(24, "local kept = {}\n"
                  "for i = 1, 56 do kept[i] = ('m'):rep(1048576 - 64 - i) end\n"
                  "while true do Update() end\n"),
         " MiB of the 512 MiB they may hold"},
        {"writes",
         many(9, "local chunk = ('w'):rep(1048576)\n"
                 "local f = assert(io.open('Data\\\\#.bin', 'w'))\n"
                 "for i = 1, 60 do if not f:write(chunk) then break end end\n"
                 "f:close()\n"
                 "while true do Update() end\n"),
         "the scripts together have written 224 MiB of the 256 MiB they may write"},
        {"files",
         many(9, "for i = 1, 200 do\n"
                 "  local f = io.open('Data\\\\#' .. i, 'w')\n"
                 "  if not f then break end\n"
                 "  f:close()\n"
                 "end\n"
                 "while true do Update() end\n"),
         "the scripts together have created 896 files of the 1024 they may create"},
    };
    std::vector<std::unique_ptr<GameFolder>> games;
    std::vector<FolderSize> before;
    for (const auto& c : cases) {
        games.push_back(std::make_unique<GameFolder>());
        WriteScriptsTogether(*games.back(), c.sources);
        before.push_back(SizeOf(games.back()->Path()));
        games.back()->Start({}, 90);
    }
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const ProgramResult run = games[i]->Finish();
        ExpectSteadyToTheEnd(run);
        const size_t line = run.Where(cases[i].logged);
        ASSERT_NE(line, std::string::npos) << run.log;
        EXPECT_EQ(run.log.rfind("Script 'h", line), run.log.rfind('\n', line) + 1) << "the line names the script";
        const FolderSize after = SizeOf(games[i]->Path());
        if (std::string(cases[i].what) == "memory") {
            // 24 x 56 MiB would hold 1344 MiB; the sanitizers' shadow and
            // quarantine add some 300 MiB to the 512 MiB of the bound.
            EXPECT_LT(run.peakResidentBytes, idle + 1024 * kMiB) << PeakText(run);
        } else if (std::string(cases[i].what) == "writes") {
            EXPECT_LE(after.bytes, before[i].bytes + 256 * kMiB);
        } else {
            EXPECT_LE(after.files, before[i].files + 1024 + 16);
        }
    }
}
