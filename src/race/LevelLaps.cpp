// Laps (rounds), places and the race clocks. Progress is counted in lap
// checkpoints: the pieces of the centre path in driving order. A participant
// gains the steps between the checkpoint it was nearest to and the one it is
// nearest to now; a lap is complete once it has gained nearly a ring's worth
// and reaches the start line.
#include "race/Level.h"

#include <cmath>

#include "core/GlobalTimer.h"
#include "race/GameData.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "script/ScriptManager.h"

namespace
{

// Steps of this size or more are taken to have crossed the wrap.
constexpr int32_t kWrapStep = 15;
// How far short of a whole ring a lap may end: the player, the opponents.
constexpr int32_t kPlayerLapSlack = 20;
constexpr int32_t kOpponentLapSlack = 50;
// Before this much progress in the first round the marker stays at the start.
constexpr int32_t kEarlyProgress = 70;
// How close to the start line the player must come.
constexpr float kStartLineReach = 2.0f;
constexpr float kFarAway = 100000.0f;

// Participants the lap count leaves out: traffic and the player itself.
constexpr int32_t kTrafficFlag = 4;
constexpr int32_t kPlayerFlag = 8;

bool IsCounted(const IPParticipant& participant) { return (participant.GetFlags() & (kTrafficFlag | kPlayerFlag)) == 0; }

void PostMessage(const char* text)
{
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript("game_interface", "show_message", text);
}

} // namespace

int32_t CPLevel::NearestCheckpoint(const VECTOR3& point) const
{
    int32_t nearest = -1;
    float best = kFarAway;
    for (size_t i = 0; i < m_checkpointPoints.size(); ++i) {
        const float dx = m_checkpointPoints[i].x - point.x, dy = m_checkpointPoints[i].y - point.y;
        const float d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            nearest = int32_t(i);
        }
    }
    return nearest;
}

int32_t CPLevel::WrappedStep(int32_t from, int32_t to) const
{
    const int32_t ring = int32_t(m_checkpointPoints.size()) - 1;
    int32_t d = to - from;
    if (d <= -kWrapStep)
        d += ring;
    if (d >= kWrapStep)
        d -= ring;
    return d;
}

void CPLevel::BuildCheckpointList()
{
    m_playerProgress = 0;
    m_lapCheckpoints.clear();
    m_checkpointPoints.clear();
    m_opponentCheckpointIndices.assign(kParticipantSlots, 0);
    m_opponentProgress.assign(kParticipantSlots, 0);
    CPLine* first = m_centrePath ? m_centrePath->GetFirstLine() : nullptr;
    if (first) {
        CPLine* piece = first;
        do {
            m_lapCheckpoints.push_back(piece);
            m_checkpointPoints.emplace_back(piece->centre.x, piece->centre.y);
            piece = m_reversed ? piece->previous : piece->next;
        } while (piece && piece != first && m_lapCheckpoints.size() <= size_t(CPSpline::kMaxPieces));
    }
    m_playerCheckpointIndex = m_player ? NearestCheckpoint(m_player->GetPosition()) : -1;
    m_startCheckpointIndex = NearestCheckpoint(m_startLineCentre);
    m_startLineDirection.z = 0.0f;
    if (m_player) {
        m_previousPlayerPosition = m_player->GetPosition();
        m_hasPreviousPlayerPosition = true;
    }
    size_t slot = 0;
    for (IPParticipant* participant : m_participants) {
        if (slot >= kMaxOpponents)
            break;
        if (!IsCounted(*participant))
            continue;
        m_opponentCheckpointIndices[slot++] = NearestCheckpoint(participant->GetPosition());
    }
}

void CPLevel::RaceProgress()
{
    if (m_checkpointPoints.empty() || m_opponentProgress.size() < kParticipantSlots)
        return;
    ProgressPlayer();
    ProgressOpponents();
}

bool CPLevel::ReachesStartLine(const VECTOR3& position, const VECTOR3& previous) const
{
    const float length = std::sqrt(m_startLineDirection.x * m_startLineDirection.x +
                                   m_startLineDirection.y * m_startLineDirection.y);
    if (length == 0.0f)
        return false;
    const float ux = m_startLineDirection.x / length, uy = m_startLineDirection.y / length;
    // The signed distance from the line through the posts.
    auto side = [&](const VECTOR3& p) {
        const float ox = m_startLineCentre.x - p.x, oy = m_startLineCentre.y - p.y;
        return ux * oy - uy * ox;
    };
    const float before = side(previous), now = side(position);
    if (before == 0.0f || (before < 0.0f) == (now < 0.0f))
        return false;
    // Where the move meets the line: between the posts?
    const float s = before / (before - now);
    const float cx = previous.x + (position.x - previous.x) * s - m_startLineCentre.x;
    const float cy = previous.y + (position.y - previous.y) * s - m_startLineCentre.y;
    return std::fabs(cx * ux + cy * uy) <= length * 0.5f;
}

float CPLevel::StartLineDistance(const VECTOR3& position) const
{
    VECTOR3 u = m_startLineDirection;
    u.z = 0.0f;
    Vec3Normalize(&u, &u);
    const VECTOR3 o(m_startLineCentre.x - position.x, m_startLineCentre.y - position.y, 0.0f);
    VECTOR3 cross;
    Vec3Cross(&cross, &u, &o);
    return Vec3Length(&cross);
}

void CPLevel::TakeFinisherSlot(int32_t finisher)
{
    for (int32_t slot : m_finisherSlots)
        if (slot == finisher)
            return;
    for (int32_t& slot : m_finisherSlots)
        if (slot == kFreeSlot) {
            slot = finisher;
            return;
        }
}

void CPLevel::ProgressPlayer()
{
    CPGameData* gameData = GetGameData();
    if (!m_player || !gameData)
        return;
    const int32_t ring = int32_t(m_checkpointPoints.size());
    const VECTOR3 position = m_player->GetPosition();
    const VECTOR3 previous = m_hasPreviousPlayerPosition ? m_previousPlayerPosition : position;
    m_previousPlayerPosition = position;
    m_hasPreviousPlayerPosition = true;

    const int32_t n = NearestCheckpoint(position);
    if (n != -1 && n != m_playerCheckpointIndex) {
        const int32_t s = m_playerCheckpointIndex == -1 ? 0 : WrappedStep(m_playerCheckpointIndex, n);
        m_playerProgress += s;
        gameData->SetRoundMarker(gameData->GetRoundMarker() + s);
        m_playerCheckpointIndex = n;
    }
    // At the start checkpoint close to the line, or over the line between
    // the posts since the last frame (a fast car may skip the checkpoint).
    const bool atLine = n == m_startCheckpointIndex && StartLineDistance(position) <= kStartLineReach;
    if (m_playerProgress >= ring - kPlayerLapSlack && (atLine || ReachesStartLine(position, previous))) {
        gameData->StoreRoundTime(gameData->GetCurrentRoundTime());
        gameData->SetCurrentRound(gameData->GetCurrentRound() + 1);
        gameData->StoreRoundTime(0.0f);
        m_playerProgress = 0;
        gameData->SetRoundMarker((ring - 1) * (gameData->GetCurrentRound() - 1));
        const int32_t rounds = gameData->GetRoundsNumber(), round = gameData->GetCurrentRound();
        if (rounds < round)
            TakeFinisherSlot(kPlayerFinisher);
        else if (rounds == round)
            PostMessage("posledniy_krug!");
        else
            PostMessage("krug_proiden!");
    }
    if (n == m_startCheckpointIndex && m_playerProgress < kEarlyProgress && gameData->GetCurrentRound() == 1)
        gameData->SetRoundMarker(0);
}

void CPLevel::ProgressOpponents()
{
    CPGameData* gameData = GetGameData();
    if (!gameData)
        return;
    const int32_t ring = int32_t(m_checkpointPoints.size());
    auto& racers = gameData->GetRacerTimes();
    size_t slot = 0;
    for (size_t i = 0; i < m_participants.size() && slot < kMaxOpponents; ++i) {
        IPParticipant* participant = m_participants[i];
        if (!IsCounted(*participant))
            continue;
        const size_t k = slot++;
        const std::string key = participant->GetCarName() + std::to_string(i);
        const int32_t m = NearestCheckpoint(participant->GetPosition());
        if (m != -1 && m != m_opponentCheckpointIndices[k]) {
            const int32_t s = m_opponentCheckpointIndices[k] == -1 ? 0 : WrappedStep(m_opponentCheckpointIndices[k], m);
            racers[key].progress += s;
            m_opponentProgress[k] += s;
            m_opponentCheckpointIndices[k] = m;
        }
        if (m_opponentProgress[k] >= ring - kOpponentLapSlack && m == m_startCheckpointIndex) {
            auto found = racers.find(key);
            if (found != racers.end()) {
                RacerRecord& record = found->second;
                record.round += 1;
                record.progress = (ring - 1) * (record.round - 1);
                if (record.round > gameData->GetRoundsNumber())
                    TakeFinisherSlot(int32_t(i));
            }
            m_opponentProgress[k] = 0;
        }
        if (m == m_startCheckpointIndex) {
            RacerRecord& record = racers[key];
            if (record.round == 1 && record.progress < kEarlyProgress)
                record.progress = 0;
        }
    }
}

void CPLevel::UpdateRaceTime()
{
    RaceProgress();
    CPGameData* gameData = GetGameData();
    if (!m_raceRunning || !gameData)
        return;
    gameData->StoreRoundTime(gameData->GetCurrentRoundTime() + g_DeltaTime);
    gameData->SetTotalRaceTime(gameData->GetTotalRaceTime() + g_DeltaTime);
    for (auto& [key, record] : gameData->GetRacerTimes()) {
        // The times are indexed by the 1-based round; the list grows to reach it.
        if (record.round < 0)
            continue;
        if (size_t(record.round) >= record.times.size())
            record.times.resize(size_t(record.round) + 1, 0.0f);
        record.times[size_t(record.round)] -= g_DeltaTime;
    }
}
