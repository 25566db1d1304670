// Whole-program runs of hostile scripts that made the game hold memory no
// cap counted: a model whose levels of detail nest into millions, loads of
// a level's model, interface texts and edit boxes by the hundred. Each is
// refused with a line naming the script while a steady one runs to its
// end, and what is refused is not kept: the program's peak resident set
// stays near that of the same run with an idle script.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostileScripts.h"
#include "ProgramRun.h"

namespace
{
constexpr uint64_t kMiB = uint64_t(1) << 20;

// Descriptions lod0.rdf to lod8.rdf of the crate, each naming the next six
// times as its levels of detail: one load would build two million models.
std::map<std::string, std::string> NestedLevelsOfDetail()
{
    std::map<std::string, std::string> files;
    for (int level = 0; level <= 8; ++level) {
        std::string text = "model=crate.p3d\r\n";
        for (int i = 0; level < 8 && i < 6; ++i)
            text += "lod=lod" + std::to_string(level + 1) + ".rdf," + std::to_string(50 * (i + 1)) + "\r\n";
        files["Data/Meshes/lod" + std::to_string(level) + ".rdf"] = text;
    }
    return files;
}

// A layout of three text fields in the game's font, and one of sixteen edit
// boxes that ask for the longest text an int holds.
std::map<std::string, std::string> TextLayouts()
{
    std::string edits = "edits\r\nmenu.tga,256,256\r\nlight,off,0,0,0,0,0,0,smooth\r\n";
    for (int i = 0; i < 16; ++i)
        edits += "textedit\r\nbox" + std::to_string(i) + " 10," + std::to_string(10 + 20 * i) + ",normal,2147483647\r\n";
    return {{"Data/Interface/texts1024.int", "texts\r\nmenu.tga,256,256\r\nlight,off,0,0,0,0,0,0,smooth\r\n"
                                             "text\r\na normal,10,10,menu_new_game\r\n"
                                             "text\r\nb normal,10,40,menu_new_game\r\n"
                                             "text\r\nc normal,10,70,menu_new_game\r\n"},
            {"Data/Interface/edits1024.int", edits}};
}

struct HostileRun
{
    std::unique_ptr<GameFolder> game;
    const char* what;
    const char* logged;
};

// Starts the hostile source as "h" beside the steady "main", with the files.
HostileRun StartHostile(const char* what, const std::string& source, const std::map<std::string, std::string>& files,
                        const char* logged)
{
    HostileRun run{std::make_unique<GameFolder>(), what, logged};
    WriteHostileGame(*run.game, source);
    for (const auto& [path, bytes] : files)
        run.game->Write(path, bytes);
    run.game->Start({}, 110);
    return run;
}
} // namespace

TEST(ReliabilityHostMemory, WhatAScriptMakesTheGameHoldIsRefusedBeforeItIsMade)
{
    // The same run with an idle script: what the others are measured against.
    std::vector<HostileRun> runs;
    runs.push_back(StartHostile("an idle script", "while true do Update() end", {}, nullptr));
    runs.push_back(StartHostile("a model whose levels of detail nest six wide and eight deep",
                                "for i = 1, 100 do assert(not LoadRenderObject('lod0.rdf', 0)) end\n"
                                "assert(LoadRenderObject('lod7.rdf', 0), 'a model of seven is made')",
                                NestedLevelsOfDetail(),
                                "LoadRenderObject: a script keeps at most 1024 models and clones (levels of detail "
                                "included)"));
    runs.push_back(StartHostile("800 loads of a level's model",
                                "for i = 1, 800 do LoadRenderObject('level1.rdf', 0) end", {},
                                "LoadRenderObject: the game would keep"));
    runs.push_back(StartHostile("600 interface texts of 16,384 characters",
                                "local s = ('A'):rep(16384)\n"
                                "for i = 1, 200 do local m = CreateInterface('texts', 0)\n"
                                "  SetText(m, 'a', s) SetText(m, 'b', s) SetText(m, 'c', s) end",
                                TextLayouts(), "SetText: the game would keep"));
    runs.push_back(StartHostile("a 16 MB text in every edit box of 90 interfaces",
                                "local s = ('A'):rep(16e6)\n"
                                "for i = 1, 90 do local m = CreateInterface('edits', 0)\n"
                                "  for b = 0, 15 do SetEditBoxText(m, 'box' .. b, s) end end",
                                TextLayouts(), "SetEditBoxText: the game would keep"));

    uint64_t idlePeak = 0;
    for (HostileRun& run : runs) {
        SCOPED_TRACE(run.what);
        const ProgramResult result = run.game->Finish();
        ExpectSteadyToTheEnd(result);
        if (!run.logged) {
            idlePeak = result.peakResidentBytes;
            ASSERT_GT(idlePeak, 0u);
            continue;
        }
        const size_t line = result.Where("Script 'h': ");
        ASSERT_NE(line, std::string::npos) << result.log;
        EXPECT_NE(result.log.find(run.logged, line), std::string::npos) << result.log;
        // Before, each took 0.8 to 4 GiB and more. What a script may hold now
        // is within its 64 MiB; the sanitizers' shadow and their quarantine
        // of freed blocks (256 MiB) come on top: 20 to 300 MiB above the idle
        // run here.
        EXPECT_LT(result.peakResidentBytes, idlePeak + 512 * kMiB)
            << "idle " << idlePeak / kMiB << " MiB, hostile " << result.peakResidentBytes / kMiB << " MiB";
        for (const auto& entry : std::filesystem::recursive_directory_iterator(run.game->Path())) {
            if (entry.is_regular_file()) {
                EXPECT_LE(entry.file_size(), 64u << 20) << entry.path();
            }
        }
    }
}

// An edit box takes no more than the game's bound, whatever its layout asks,
// and the line says which layout asked.
TEST(ReliabilityHostMemory, AnEditBoxTakesNoMoreThanItsBound)
{
    GameFolder game;
    WriteHostileGame(game, "local m = CreateInterface('edits', 0)\n"
                           "SetEditBoxText(m, 'box3', ('A'):rep(1e6))\n"
                           "print('box holds ' .. EditBoxTextLength(m, 'box3'))");
    for (const auto& [path, bytes] : TextLayouts())
        game.Write(path, bytes);
    const ProgramResult run = game.Run({}, 60);
    ExpectSteadyToTheEnd(run);
    EXPECT_TRUE(run.Said("box holds 256")) << run.log;
    EXPECT_TRUE(run.Said("Interface: \"Data\\Interface\\edits1024.int\" line 5: an edit box holds at most 256 "
                         "characters"))
        << run.log;
}
