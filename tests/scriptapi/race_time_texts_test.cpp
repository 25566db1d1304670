// The times the game's screens show, as the shipped scripts write them
// (career.lua): one text for every time, and the race time of the round
// times summed in whole hundredths, so that no lap reads longer than the
// race that holds it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "BuiltGameFiles.h"
#include "ScriptApiHarness.h"

namespace
{
class RaceTimeTextsTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        ASSERT_TRUE(GameFolderHas("Data/Scripts/career.lua"));
        std::ifstream in(std::filesystem::path(KOVRANT_GAME_DIR) / "Data" / "Scripts" / "career.lua",
                         std::ios::binary);
        WriteFile("Data/Scripts/career.lua",
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
};

// The race's rounds as the level stores them, the current round after them.
std::function<void(ScriptWorld&)> Rounds(std::vector<float> times, int current)
{
    return [=](ScriptWorld& w) {
        for (size_t i = 0; i < times.size(); ++i) {
            w.gameData->SetCurrentRound(int32_t(i) + 1);
            w.gameData->StoreRoundTime(times[i]);
        }
        w.gameData->SetCurrentRound(current);
    };
}

// The race time of the laps driven (as main and the display add them up)
// and the best lap.
const char kRaceAndBestLap[] = "local career = require 'career'\n"
                               "local _, times = UpdateRoundsTime()\n"
                               "local laps = math.min(GetCurrentRound() - 1, GetRoundsNumber())\n"
                               "Record(career.TimeText(career.RaceHundredths(times, laps)),\n"
                               "       career.TimeText(career.Hundredths(GetTimeBest())))\n";
} // namespace

TEST_F(RaceTimeTextsTest, EveryTimeIsWrittenAsMinutesSecondsAndHundredths)
{
    RunRows(std::vector<ScriptRow>{
        {"hundredths",
         "local career = require 'career'\n"
         "for _, t in ipairs({0, 5, 4116, 5999, 6000, 6005, 359999, 600000}) do Record(career.TimeText(t)) end\n"
         "Record(career.TimeText(nil), career.TimeText(-250))",
         {"0:00.00", "0:00.05", "0:41.16", "0:59.99", "1:00.00", "1:00.05", "59:59.99", "100:00.00",
          "0:00.00|0:00.00"}},
        {"the three numbers of the game's clocks",
         "local career = require 'career'\n"
         "Record(career.Hundredths(1, 15, 25), career.Hundredths(0, 59, 99), career.Hundredths())",
         {"7525|5999|0"}},
        {"a score table's time in the same way",
         "local career = require 'career'\n"
         "Record(career.RecordTimeText('01:15:25'), career.RecordTimeText('00:41:16'))\n"
         "Record(career.RecordTimeText(''), career.RecordTimeText('1:2'), career.RecordTimeText(nil))",
         {"1:15.25|0:41.16", "nil|nil|nil"}},
    });
}

// A one-lap race over: the race time shown is its one lap to the digit, for
// laps whose hundredths a sum of fractions of a second would round down
// (41.165 s: 41 + 16 / 100 is a hair below 41.16).
TEST_F(RaceTimeTextsTest, AOneLapRaceTakesAsLongAsItsBestLap)
{
    std::vector<ScriptRow> rows;
    for (const auto& [lap, shown] : {std::pair{41.165f, "0:41.16"}, {53.995f, "0:53.99"}, {0.295f, "0:00.29"},
                                     {60.015f, "1:00.01"}, {75.5f, "1:15.50"}, {119.575f, "1:59.57"}}) {
        // The round after the finish runs on until the results.
        const std::string both = std::string(shown) + "|" + shown;
        rows.push_back({shown, kRaceAndBestLap, {both}, 1, nullptr, Rounds({lap, 2.5f}, 2)});
    }
    for (ScriptRow& row : rows)
        row.prepare = [prepare = row.prepare](ScriptWorld& w) {
            prepare(w);
            w.gameData->SetRoundsNumber(1);
        };
    RunRows(rows);
}

// Three laps: the race time is the sum of the laps as they are shown, never
// shorter than the best of them.
TEST_F(RaceTimeTextsTest, ARaceOfSeveralLapsIsTheSumOfTheLapsShown)
{
    RunRows(std::vector<ScriptRow>{
        {"three laps", kRaceAndBestLap, {"2:01.12|0:39.99"}, 1, nullptr,
         [](ScriptWorld& w) {
             Rounds({40.165f, 39.995f, 40.975f, 1.0f}, 4)(w);
             w.gameData->SetRoundsNumber(3);
         }},
    });
}
