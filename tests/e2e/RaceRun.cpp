#include "RaceRun.h"


#include "core/FileReader.h"
#include "core/Scramble.h"
#include "RaceScripts.h"

namespace
{
// The helpers every main.lua starts with. frame() drains main's commands
// into the handlers and counts the frame; past the cap it ends the program.
const char* const kMainHelpers = R"(
local frames = 0
local handlers = {}
local car = nil
handlers.car = function(serial) car = StringToPointer(serial) end

local function frame()
    while SetNextCommand(globalObject) do
        local handler = handlers[GetCurrentCommand(globalObject)]
        if handler then
            handler(GetCurrentParams(globalObject))
        end
    end
    frames = frames + 1
    if frames > kFrameCap then
        print("race: FAILED the frame cap of " .. kFrameCap .. " is reached")
        KillAllTasks()
    end
    Update()
end

local function runUntil(done)
    while not done() do
        frame()
    end
end

local function check(ok, what)
    print("race: " .. (ok and "ok " or "FAILED ") .. what)
end

local function seconds(minutes, whole, hundredths)
    return (minutes or 0) * 60 + (whole or 0) + (hundredths or 0) / 100
end

-- The best lap of the race just driven, and its record in table 1.
local function checkRecord()
    local minutes, whole, hundredths = GetTimeBest()
    print("race: best lap " .. minutes .. " " .. whole .. " " .. hundredths)
    check(seconds(minutes, whole, hundredths) > 0, "a best lap")
    check(CheckPlayerRecords(1), "the best lap entered table 1")
    local records = GetRecords(1)
    check(records[1] ~= nil and records[1][1] == "tester", "the record is the profile's")
end

-- The profile, the car and the race's rules; no traffic, plain difficulty.
local function setUp(rounds)
    SetPlayerName("zil_130_")
    SetProfileName("tester")
    SetPlayerType(true)
    SetNumRounds(rounds)
    SetSingle(false)
    InitPlayer()
    SetDifficult(false)
    SetLevelTransportCount(0)
end

-- Puts the car on the next piece of the centre path every second frame.
local piece = 0
local function teleport()
    if car and frames % 2 == 0 then
        local x, y, z = GetSplineLinePoint(piece)
        if x then
            SetPosition(car, x, y, z + 0.5)
        end
        piece = piece + 1
    end
end

ActivateInterface(CreateInterface("hud", 0))
)";

// The computer drives all four cars two laps on level1; then the game's
// end of a race: the level stopped, the game and the scores saved.
const char* const kRollingRace = R"(
setUp(2)
InitLevel("level1", false, false)
StartLevel()
SetPlaceToFinish(0)
SetUpdateTime(true)
SetLevelStarted(true)
local over = false
handlers.race_done = function() over = true end
handlers.level_failed = function() print("main: level_failed") end
runUntil(function() return over end)
print("race: the race is over in frame " .. frames)
-- The computer drives the player's car on to the end of its last lap.
runUntil(function() return GetCurrentRound() > 2 end)
check(GetCurrentRound() == 3, "the player drove 2 laps")
checkRecord()
StopLevel()
SaveGame()
SaveScore()
DeleteLevel()
print("race: saved in frame " .. frames)
KillAllTasks()
)";
}

void WriteRollingRace(RaceGame& game) { game.WriteMain(kRollingRace, kRollingRaceFrameCap); }

RaceGame::RaceGame(bool rolling)
{
    m_folder.SetConfig("rolling", rolling ? "1" : "0");
    m_folder.Write("Data/Scripts/list.dat", kRaceScriptList);
    m_folder.Write("Data/Scripts/game_interface.lua", kRaceDisplayScript);
    m_folder.Write("Data/Scripts/jeep.lua", kRaceCarScript);
    m_folder.Write("Data/Scripts/bonus.lua", kRaceBonusScript);
}

void RaceGame::WriteMain(const std::string& body, int frameCap)
{
    m_folder.Write("Data/Scripts/main.lua",
                   "local kFrameCap = " + std::to_string(frameCap) + "\n" + kMainHelpers + body);
}

ProgramResult RaceGame::Run(int timeoutSeconds, const std::string& seed)
{
    return m_folder.Run({{"KOVRANT_GFX", "recording"}, {"KOVRANT_FIXED_FRAME", "1"}, {"KOVRANT_SEED", seed}},
                        timeoutSeconds);
}

SlotState RaceGame::ReadSlot(int slot, SaveSlotData& out) const
{
    const std::string relative = "Data/Saves/" + SaveSlotFileName(slot);
    if (!m_folder.Exists(relative))
        return SlotState::Missing;
    const std::string bytes = m_folder.Read(relative);
    CPFileReader reader("unused");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    return DecodeSaveSlot(reader, out);
}

bool RaceGame::ReadScores(std::vector<ScoreTable>& out) const
{
    if (!m_folder.Exists("Data/scores.dat"))
        return false;
    std::string bytes = m_folder.Read("Data/scores.dat");
    UnscrambleBuffer(bytes.data(), bytes.size());
    CPFileReader reader("unused");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    return ParseScoreFile(reader, out);
}

size_t CountOf(const ProgramResult& run, const std::string& text)
{
    size_t count = 0;
    for (size_t at = run.log.find(text); at != std::string::npos; at = run.log.find(text, at + text.size()))
        ++count;
    return count;
}
