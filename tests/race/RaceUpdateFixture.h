#pragma once
// The level of the level tests with participants whose cars the test moves
// by hand, the car's script "jeep" beside the level's scripts, and a race
// loop that sets every car on the ring at its own pace before each update.
#include <cmath>
#include <functional>
#include <vector>

#include "LevelFixture.h"
#include "RaceParticipantDouble.h"

namespace race_test
{

class RaceUpdateTest : public level_test::LevelTest
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override
    {
        LevelTest::SetUp();
        SetParticipantFactory(&m_doubles);
        WriteFile("Data/Scripts/jeep.lua", Text(""));
        WriteFile("Data/Scripts/list.dat", Text("jeep t_system\n"));
        ASSERT_TRUE(scripts->LoadScriptList());
        ASSERT_TRUE(scripts->FindScript("jeep")->Start());
        gameData->SetRoundsNumber(1);
        g_DeltaTime = kFrame;
    }
    void TearDown() override
    {
        LevelTest::TearDown();
        EXPECT_EQ(RaceParticipantDouble::s_live, 0) << "every participant is deleted with its level";
    }

    static RaceParticipantDouble* Double(IPParticipant* p) { return static_cast<RaceParticipantDouble*>(p); }

    // Loads the level file as "level1", starts it and empties the inboxes.
    CPLevel* StartLevel(const LevelFile& file, bool timeAttack = false, bool singleRace = false)
    {
        WriteLevel("level1", file);
        CPLevel* level = Init("level1", singleRace, timeAttack);
        EXPECT_TRUE(level->IsLoaded());
        level->Start();
        level->SetRaceRunning(true);
        g_DeltaTime = kFrame; // Start stops the frame's clock
        DrainInboxes();
        return level;
    }
    void DrainInboxes()
    {
        for (const char* name : {"game_interface", "gamemenu", "main", "jeep"})
            Inbox(name);
    }

    // The participant on the centre path's piece (counted on round the
    // ring), heading the way the ring runs.
    static void PlaceOnPiece(CPLevel& level, IPParticipant* participant, int piece)
    {
        CPSpline* path = level.GetCentrePath();
        const int count = path->GetPieceCount();
        const CPLine* line = path->GetPiece(((piece % count) + count) % count);
        const float heading = std::atan2(line->end.y - line->start.y, line->end.x - line->start.x);
        Double(participant)->Place(VECTOR3(line->centre.x, line->centre.y, 0.0f), heading);
    }

    // One car of a race: where on the ring it starts and how many pieces it
    // moves each frame.
    struct Pace
    {
        float start = -1.0f;
        float piecesPerFrame = 1.0f;
    };

    // Runs the update frame by frame, every car set on the ring at its pace
    // first, until done() holds or the frames run out; the frames run.
    int Race(CPLevel& level, const Pace& player, const std::vector<Pace>& opponents, int frames,
             const std::function<bool()>& done = {})
    {
        for (int f = 0; f < frames; ++f) {
            if (done && done())
                return f;
            PlaceOnPiece(level, level.GetPlayer(), int(player.start + player.piecesPerFrame * float(f)));
            for (size_t i = 0; i < opponents.size() && i < level.GetParticipants().size(); ++i)
                PlaceOnPiece(level, level.GetParticipants()[i],
                             int(opponents[i].start + opponents[i].piecesPerFrame * float(f)));
            level.Update();
        }
        return frames;
    }

    RaceParticipantDoubleFactory m_doubles;
};

} // namespace race_test
