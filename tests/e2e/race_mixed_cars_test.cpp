// A race of mixed cars as a whole program: the career's first race (level1,
// the lorry against two saloons and a coupe: opponents 1 to 3), two laps
// with the computer driving all four. Each car's way along the centre path is
// followed frame by frame; the cars must all finish, and close together: the
// drivers keep a faster car to the player's car's pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "RaceRun.h"
#include "RaceScripts.h"
#include "../Regex.h"

namespace
{
// The opponents' cars hand main their objects.
const char* const kOpponentScript = R"(
while true do
    while SetNextCommand(globalObject) do
        if GetCurrentCommand(globalObject) == "add_object" then
            SendCommandByName("main", "opponent", GetCurrentParams(globalObject))
        end
    end
    Update()
end
)";

// The pick-ups and track objects are left out of the race's list, so that
// none of them speeds up, slows down, throws or stops a car: the race is the
// cars' and their drivers' alone.
const char* const kNoPickupsScript = R"(
while true do
    while SetNextCommand(globalObject) do
    end
    Update()
end
)";

// Every frame each car's nearest piece of the centre path (searched near the
// one before) gives its way along the ring in pieces; a car has finished once
// it has come two rings from the piece the player started on. main says the
// frame each car finishes in, then ends.
const char* const kMixedRace = R"(
local kLaps = 2
setUp(kLaps)
InitLevel("level1", false, false)
StartLevel()
SetPlaceToFinish(0)
SetUpdateTime(true)
SetLevelStarted(true)

local points = {}
local x0, y0 = GetSplineLinePoint(0)
local count = 0
while count < 5000 do
    local x, y = GetSplineLinePoint(count)
    if count > 0 and x == x0 and y == y0 then
        break
    end
    points[count] = { x, y }
    count = count + 1
end
print("race: the ring has " .. count .. " pieces")

local cars = {}
local function follow(object, name)
    table.insert(cars, { object = object, name = name })
end
handlers.opponent = function(serial)
    follow(StringToPointer(serial), "opponent" .. (table.getn(cars) + 1))
end

local function nearest(x, y, from, reach)
    local best, bestD = from, nil
    for step = -reach, reach do
        local i = math.mod(from + step + 2 * count, count)
        local dx, dy = points[i][1] - x, points[i][2] - y
        local d = dx * dx + dy * dy
        if not bestD or d < bestD then
            best, bestD = i, d
        end
    end
    return best
end

local startPiece = nil
local finished = 0
local function track()
    for _, c in ipairs(cars) do
        local x, y = GetPosition(c.object)
        if x and not c.done then
            if not c.piece then
                -- The grid may reach across the ring's first piece: the way
                -- is counted from the player's piece, the nearer way round.
                c.piece = nearest(x, y, 0, math.floor(count / 2))
                startPiece = startPiece or c.piece
                c.way = c.piece
                if c.way - startPiece > count / 2 then c.way = c.way - count end
                if c.way - startPiece < -count / 2 then c.way = c.way + count end
            else
                local now = nearest(x, y, c.piece, 20)
                local step = now - c.piece
                if step > count / 2 then step = step - count end
                if step < -count / 2 then step = step + count end
                c.way = c.way + step
                c.piece = now
            end
            if startPiece and c.way >= startPiece + kLaps * count then
                c.done = frames
                finished = finished + 1
                print("race: finish " .. c.name .. " " .. frames)
            end
        end
    end
end

runUntil(function() return car ~= nil end)
table.insert(cars, 1, { object = car, name = "player" })
runUntil(function()
    track()
    return table.getn(cars) == 4 and finished == 4
end)
print("race: all finished in frame " .. frames)
KillAllTasks()
)";
} // namespace

TEST(RaceProgram, InARaceOfMixedCarsTheComputerDriversFinishClose)
{
    RaceGame game(true);
    game.Folder().Write("Data/Scripts/list.dat", std::string(kRaceScriptList) + "opponent t_level\r\n");
    game.Folder().Write("Data/Scripts/opponent.lua", kOpponentScript);
    game.Folder().Write("Data/Scripts/bonus.lua", kNoPickupsScript);
    game.WriteMain(kMixedRace, 9000);
    const ProgramResult run = game.Run(120);
    ASSERT_EQ(run.exitCode, 0) << run.log;
    EXPECT_FALSE(run.Said("race: FAILED")) << run.log;
    ASSERT_TRUE(run.Said("race: all finished")) << run.log;

    std::map<std::string, int> finish;
    const std::regex line("race: finish (\\w+) (\\d+)");
    for (auto it = std::sregex_iterator(run.log.begin(), run.log.end(), line); it != std::sregex_iterator(); ++it)
        finish[(*it)[1]] = std::stoi((*it)[2]);
    ASSERT_EQ(finish.size(), 4u) << run.log;
    int first = 1 << 30, last = 0;
    for (const auto& [name, frame] : finish) {
        first = std::min(first, frame);
        last = std::max(last, frame);
        RecordProperty(name, frame);
    }
    // About 75 s of racing; left to their own top speeds and grip the saloons
    // and the coupe would be more than 6 s ahead of the lorry at the end.
    EXPECT_LT(last - first, 4 * 60) << run.log;
}
