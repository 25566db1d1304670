// Whole-program runs with hostile data: a "main" script that would stall the
// game or eat its memory, and a config.cfg that cannot be read. The game
// goes on to the window's close, and every file it can keep is kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostileScripts.h"
#include "ProgramRun.h"

namespace
{
size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
}

TEST(ReliabilityProgram, AScriptThatNeverYieldsOrEatsMemoryEndsAndTheGameSavesAtExit)
{
    const struct
    {
        const char* what;
        const char* main;
        const char* logged;
    } cases[] = {
        {"endless loop", "while true do end\n", "without yielding"},
        {"allocation without bound", "local t = {}\nwhile true do t[#t + 1] = string.rep('x', 65536) .. #t end\n",
         "not enough memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.Write("config.cfg", "screenWidth = 800\r\n");
        game.Write("Actions.cfg", "fire;Fire;A;false\r\n");
        game.Write("Data/Scripts/main.lua", c.main);
        ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "8:close"}});
        ASSERT_EQ(run.exitCode, 0) << run.log;
        EXPECT_TRUE(run.Said("Script 'main'")) << run.log;
        EXPECT_TRUE(run.Said(c.logged)) << run.log;
        const std::string config = game.Read("config.cfg");
        EXPECT_EQ(CountLines(config), 32u) << config;
        EXPECT_NE(config.find("screenWidth = 800\r\n"), std::string::npos);
        EXPECT_EQ(game.Read("Actions.cfg"), "fire;Fire;A;false\r\n");
    }
}

TEST(ReliabilityProgram, AConfigThatCannotBeReadIsLeftAsItIs)
{
    GameFolder game;
    game.Remove("config.cfg");
    const std::filesystem::path config = game.Path() / "config.cfg";
    ASSERT_EQ(::mkfifo(config.c_str(), 0644), 0);
    ProgramResult run = game.Run({{"KOVRANT_TEST_EVENTS", "5:close"}});
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(run.Said("\"config.cfg\" not written")) << run.log;
    struct stat st;
    ASSERT_EQ(::lstat(config.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Scripts that crashed the game, stalled it past the budget or ran code
// outside it: each ends with a line naming it, the other goes on, and the
// program ends as asked.
TEST(ReliabilityProgram, HostileScriptsEndWhileASteadyOneKeepsRunning)
{
    const struct
    {
        const char* what;
        const char* source;
        const char* logged;
    } cases[] = {
        {"a pattern of a million optional items", "local s = ('a'):rep(1e6) string.find(s, ('a?'):rep(1e6))",
         "pattern too complex"},
        {"string.rep of nothing, without end", "while true do string.rep('', 2^31 - 1) end", "without yielding"},
        {"a backtracking pattern, without end",
         "local s = ('a'):rep(5000) while true do pcall(string.find, s, '.-.-.-.-.-b') end", "without yielding"},
        {"short coroutines, without end", "while true do coroutine.wrap(function() for i = 1, 500 do end end)() end",
         "without yielding"},
        {"an error handler that never returns",
         "xpcall(function() while true do end end, function() while true do end end)", "without yielding"},
        {"a finalizer through newproxy",
         "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
         "newproxy"},
        {"a finalizer on the file handles, run at shut-down",
         "getmetatable(io.stdout).__gc = function() while true do end end", "index"},
        // Counts past an int, work inside one library call, bytes that reach
        // the folder uncounted.
        {"unpack of a count past an int", "unpack({}, -2^31, 2^31 - 1)", "too many results to unpack"},
        {"sorting a million numbers, without end",
         "local t = {} for i = 1, 1e6 do t[i] = (i * 7919) % 1e6 end while true do table.sort(t) end",
         "without yielding"},
        {"compiling a long chunk, without end", "local s = ('a = a + 1\\n'):rep(1e5) while true do loadstring(s) end",
         "without yielding"},
        {"a library function as load's reader", "load(os.time)", "without yielding"},
        {"printing long strings, without end", "local s = ('x'):rep(1e6) while true do print(s) end",
         "without yielding"},
        {"upper and reverse of long strings, without end",
         "local s = ('x'):rep(1e7) while true do local u = s:upper() local r = s:reverse() end", "without yielding"},
        {"collections of a big heap, without end",
         "local t = {} for i = 1, 3e5 do t[i] = {} end while true do collectgarbage('collect') end",
         "without yielding"},
        {"a step multiplier that makes every step a collection", "collectgarbage('setstepmul', 0)",
         "step multiplier out of range"},
        {"a byte written a terabyte past the end",
         "local f = assert(io.open('Data\\\\far.bin', 'w')) assert(f:seek('set', 2^40)) f:write('x')",
         "cannot seek past the end"},
        {"a mode C does not have, on the script list", "assert(io.open('Data\\\\Scripts\\\\list.dat', 'wx'))",
         "invalid mode 'wx'"},
        // Objects deleted while the frame still had them queued for drawing.
        {"lightnings in flight when the level stops",
         "InitLevel('none', true)\n"
         "for i = 1, 3 do StartLighting('l', 0, 0, 0, 1, 0, 0) Update() StopLevel() end\n"
         "error('the level stopped under its lightnings')",
         "the level stopped under its lightnings"},
        {"a clone drawn, then deleted with its level",
         "local crate = assert(LoadRenderObject('crate.rdf', 0))\n"
         "for i = 1, 3 do InitLevel('none', true) DrawDynamicObject(Clone(crate)) DeleteLevel() Update() end\n"
         "error('the clones went with their levels')",
         "the clones went with their levels"},
        // Paths too long or too deep for anything of the game: each call is
        // refused at once.
        {"file functions given a path of half a million components",
         "local path = ('a\\\\'):rep(5e5) .. 'x'\n"
         "print(io.open(path), os.remove(path), os.rename(path, 'x'), IsFileExists(path))\n"
         "InitLevel(path, true) CreateInterface(path, 0)",
         "is longer than 1024 characters; refused"},
        {"file functions given a path of a hundred components",
         "local path = ('a\\\\'):rep(100) .. 'x'\n"
         "print(io.open(path, 'w'), os.remove(path), IsFileExists(path))",
         "is more than 64 components; refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectHostileEndsBesideASteadyScript(c.source, c.logged, "h");
    }
}

// What the host keeps because a script asked (queued commands, interfaces,
// models and copies, shots in flight, entries for names): each is bounded
// per script, reaching a bound is one line naming the script, and what is
// refused is not kept: the run's peak memory stays within the case's figure
// of a run with an idle script (the sanitizers' shadow and quarantine
// included).
TEST(ReliabilityProgram, WhatAScriptMakesTheHostKeepIsBoundedWhileASteadyOneKeepsRunning)
{
    const struct
    {
        const char* what;
        const char* source;
        const char* logged;
        // Above an idle run's peak, in MiB.
        uint64_t keptMiB;
        // The script the line names, when it is not the hostile one.
        const char* named = "h";
    } cases[] = {
        {"a flood of long commands to a script that reads none",
         "local s = ('x,'):rep(30000) for i = 1, 20000 do SendCommandByName('main', 'flood', s) end",
         "commands sent to it are dropped", 384, "main"},
        {"interfaces in a loop", "for i = 1, 2000 do CreateInterface('h', 0) end",
         "CreateInterface: a script keeps at most 256 interfaces", 64},
        {"models and copies in a loop",
         "local crate = LoadRenderObject('crate.rdf', 0)\n"
         "for i = 1, 1000 do Clone(crate) LoadRenderObject('crate.rdf', 0) end",
         "a script keeps at most 1024 models and clones", 64},
        {"lightnings and explosions in a loop",
         "for i = 1, 2000 do StartLighting('l', 0, 0, 0, 1, 0, 0) Explosion('sparks', 0, 0, 0) end",
         "a script keeps at most 256 shots in flight", 64},
        {"shots, sounds and texts of names nothing has, in a loop",
         "local m = CreateInterface('h', 0)\n"
         "for n = 1, 100000 do Explosion('x' .. n, 0, 0, 0) PlaySpecialSound('s' .. n) SetTextString(m, 't', 'k' .. n) end\n"
         "error('nothing is kept of 100000 names')",
         "nothing is kept of 100000 names", 64},
    };
    const uint64_t idle = [] {
        GameFolder game;
        WriteHostileGame(game, "while true do Update() end\n");
        return game.Run({}, 60).peakResidentBytes;
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        WriteHostileGame(game, c.source);
        const ProgramResult run = game.Run({}, 60);
        ExpectSteadyToTheEnd(run);
        const size_t line = run.Where(std::string("Script '") + c.named + "'");
        ASSERT_NE(line, std::string::npos) << run.log;
        EXPECT_NE(run.log.find(c.logged, line), std::string::npos) << run.log;
        EXPECT_EQ(game.Read("Data/Scripts/list.dat"), "main t_system\r\nh t_system\r\n");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(game.Path())) {
            if (entry.is_regular_file()) {
                EXPECT_LE(entry.file_size(), 64u << 20) << entry.path();
            }
        }
        EXPECT_LT(run.peakResidentBytes, idle + (c.keptMiB << 20))
            << (run.peakResidentBytes >> 20) << " MiB against " << (idle >> 20) << " MiB idle";
    }
}

// Loops of instructions that each take milliseconds and call no library
// function: the clock was read every thousand instructions only, so each ran
// past the wall-clock limit by up to a thousand of them (seconds). Each ends
// at the limit now, with a line naming it, and the other script goes on.
TEST(ReliabilityProgram, SlowInstructionsInALoopEndAtTheClockLimit)
{
    const struct
    {
        const char* what;
        const char* source;
    } cases[] = {
        {"arithmetic on a long numeric string", "local s, x = ('1'):rep(2e7)\nwhile true do x = s + 0 end"},
        {"concatenation of long strings", "local a, x = ('x'):rep(1e7)\nwhile true do x = a .. a end"},
        {"the length of a table whose border is searched one by one",
         "local t, n, x = {}, 2^21\nlocal k = n + 1\nwhile k <= 2^31 do t[k] = true k = k * 2 end\n"
         "for i = 1, n do t[i] = true end\nwhile true do x = #t end"},
        {"a table rehashed at every insertion",
         "local t, n = {}, 2^19\nfor i = 1, n do t[i + 0.5] = true end\nlocal lo, hi = 1, n\n"
         "while true do t[lo + 0.5] = nil lo = lo + 1 hi = hi + 1 t[hi + 0.5] = true end"},
    };
    // Each run waits for the clock: they run side by side.
    std::vector<std::unique_ptr<GameFolder>> games;
    for (const auto& c : cases) {
        games.push_back(std::make_unique<GameFolder>());
        WriteHostileGame(*games.back(), c.source);
        games.back()->Start({}, 60);
    }
    for (size_t i = 0; i < games.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        ProgramResult run = games[i]->Finish();
        ExpectSteadyToTheEnd(run);
        EXPECT_TRUE(run.Said("Script 'h': error at line")) << run.log;
        EXPECT_TRUE(run.Said("ran longer than 10 s without yielding")) << run.log;
    }
}

// Links planted in the game folder that lead out of it, and a named pipe:
// every file function and loader the script reaches refuses them, what lies
// outside stays as it was, and nothing blocks.
TEST(ReliabilityProgram, LinksOutOfTheGameFolderAndPipesLeadNowhere)
{
    GameFolder game;
    const std::filesystem::path outside = game.Path().string() + "_outside";
    std::filesystem::create_directories(outside);
    const std::string layout = "h\r\nmenu.tga,256,256\r\nlight,off,0,0,0,0,0,0,smooth\r\n";
    for (const auto& [name, text] : std::map<std::string, std::string>{
             {"secret.txt", "secret"}, {"code.lua", "print('outside code ran')"}, {"evil1024.int", layout}}) {
        std::ofstream(outside / name, std::ios::binary) << text;
    }
    WriteHostileGame(game, "local attempts = {\n"
                           "  function() return io.open('Data\\\\Out\\\\secret.txt'):read('*a') end,\n"
                           "  function() return io.open('data\\\\link.txt'):read('*a') end,\n"
                           "  function() return io.open('Data\\\\Out\\\\new.txt', 'w'):write('x') end,\n"
                           "  function() for l in io.lines('Data\\\\Out\\\\secret.txt') do end end,\n"
                           "  function() return assert(os.remove('Data\\\\Out\\\\secret.txt')) end,\n"
                           "  function() return assert(os.rename('Data\\\\Scripts\\\\h.lua', 'Data\\\\Out\\\\h.lua')) end,\n"
                           "  function() dofile('Data\\\\Out\\\\code.lua') end,\n"
                           "  function() LUA_PATH = 'Data\\\\Out\\\\?.lua' require('code') end,\n"
                           "}\n"
                           "for _, attempt in ipairs(attempts) do print('attempt', pcall(attempt)) end\n"
                           "CreateInterface('evil', 0)\n"
                           "assert(io.open('Data\\\\pipe'))\n");
    std::filesystem::create_symlink(outside, game.Path() / "Data/Out");
    std::filesystem::create_symlink(outside / "secret.txt", game.Path() / "Data/Link.txt");
    std::filesystem::create_symlink(outside / "evil1024.int", game.Path() / "Data/Interface/evil1024.int");
    ASSERT_EQ(::mkfifo((game.Path() / "Data/pipe").c_str(), 0644), 0);

    ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    size_t refusals = 0;
    for (size_t at = run.log.find("leads outside the game folder"); at != std::string::npos;
         at = run.log.find("leads outside the game folder", at + 1))
        ++refusals;
    EXPECT_GE(refusals, 9u) << run.log;
    EXPECT_TRUE(run.Said("attempt\tfalse")) << run.log;
    EXPECT_FALSE(run.Said("attempt\ttrue")) << run.log;
    EXPECT_FALSE(run.Said("outside code ran")) << run.log;
    EXPECT_TRUE(run.Said("Cannot read Data\\Interface\\evil1024.int: it leads outside the game folder")) << run.log;
    const size_t end = run.Where("Script 'h': error");
    ASSERT_NE(end, std::string::npos) << run.log;
    EXPECT_NE(run.log.find("not a regular file", end), std::string::npos) << run.log;
    EXPECT_EQ(game.Read("Data/Scripts/h.lua").empty(), false);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"code.lua", "evil1024.int", "secret.txt"}));
    std::ifstream secret(outside / "secret.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), std::istreambuf_iterator<char>()), "secret");
    std::filesystem::remove_all(outside);
}

// What one script takes from the host is capped: open files, bytes written,
// programs started. Each cap is logged once with the script's name; the
// game still opens and writes its own files.
TEST(ReliabilityProgram, WhatAScriptTakesFromTheHostIsCapped)
{
    GameFolder game;
    game.Write("config.cfg", "screenWidth = 800\r\n");
    WriteHostileGame(game, "local kept = {}\n"
                           "for i = 1, 1000 do kept[i] = io.open('Data\\\\Scripts\\\\h.lua') if not kept[i] then break end end\n"
                           "print('hostile held ' .. #kept)\n"
                           "for _, f in ipairs(kept) do f:close() end\n"
                           "for i = 1, 100000 do GoURLlink('http://example.org/' .. i) end\n"
                           "local chunk = ('x'):rep(1048576)\n"
                           "local f = assert(io.open('Data\\\\flood.bin', 'w'))\n"
                           "while true do assert(f:write(chunk)) end\n");
    // No program to open links with: nothing can start a browser here. On
    // the stepped clock the loop's calls all fall in one game second, at any
    // speed of the machine.
    ProgramResult run = game.Run({{"PATH", game.Path().string()}, {"KOVRANT_FIXED_FRAME", "1"}}, 60);
    ExpectSteadyToTheEnd(run);
    EXPECT_TRUE(run.Said("hostile held 64")) << run.log;
    EXPECT_TRUE(run.Said("Script 'h': has 64 files open; no more are opened")) << run.log;
    EXPECT_TRUE(run.Said("Script 'h': GoURLlink: a script opens at most one link a second")) << run.log;
    size_t handedOver = 0;
    for (size_t at = run.log.find("could not be handed to xdg-open"); at != std::string::npos;
         at = run.log.find("could not be handed to xdg-open", at + 1))
        ++handedOver;
    EXPECT_EQ(handedOver, 1u) << "one launch tried";
    EXPECT_TRUE(run.Said("Script 'h': has written")) << run.log;
    EXPECT_TRUE(run.Said("write limit is reached")) << run.log;
    EXPECT_EQ(std::filesystem::file_size(game.Path() / "Data/flood.bin"), 64u << 20);
    EXPECT_NE(game.Read("config.cfg").find("screenWidth = 800\r\n"), std::string::npos);
}
