// The race update: once per kernel pass, after the scripts, the computer
// drivers and the physics and before the renderer, the level decides the
// race's result, runs its clocks and the checkpoint count-down, steps the
// participants, feeds the drivers and the chase camera, counts the
// checkpoint zones, records and replays the time-attack run and hands the
// frame's drawables to the renderer. It speaks to the scripts only through
// commands:
//   "game_interface"  place (1st, 2nd, 3rd), show_message (finish!, lost!),
//                     checkpoint (checkpoint!,0|1 and timeout!,1), bonus_points
//   "jeep"            game_over, once the result is known
//   subscribers of "main"  level_failed, once, when the time limit runs out
#include "race/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "race/Camera.h"
#include "race/ComputerDrivers.h"
#include "race/GameData.h"
#include "race/Ghost.h"
#include "race/LevelBranch.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/QuadTree.h"
#include "script/ScriptManager.h"

namespace
{
// A frame of whole player steps comes out a hair short of its last step in
// single precision; the tolerance keeps it whole.
constexpr float kStepTolerance = 1.0e-6f;
// The respawn timer grows by at most this much a frame.
constexpr float kLongestRespawnStep = 0.1f;
// The nearest-piece queries at the player.
constexpr float kPieceSearchRadius = 40.0f;
constexpr int32_t kPieceBackSteps = 1;
// The demonstration camera switches at most this often.
constexpr float kDemoSwitchSeconds = 1.5f;
// In the last round the zone that closes the lap posts no checkpoint.
constexpr int32_t kLastRound = 3;

const char* const kInterfaceScript = "game_interface";
const char* const kCarScript = "jeep";

const char* const kPlaceNames[] = {"1st", "2nd", "3rd"};

void Drive(IPComputerDrivers* drivers, int32_t index, IPParticipant* participant)
{
    drivers->UpdateParticipant(index, participant, ForwardDirection(participant->GetOrientation()), participant->GetCarSpeed(),
                               participant->GetAIRangeMin(), participant->GetAIRangeMax());
}

// How far the player is off the road, from the signed distances of the
// centre path and the two edges: outside an edge it is the distance to that
// edge, on the road 0.
float OffRoadDistance(float centre, float left, float right)
{
    const float c = std::fabs(centre), l = std::fabs(left), r = std::fabs(right);
    const bool sameSide = (left < 0.0f) == (right < 0.0f);
    if (c > l && c < r && r > l && c + l > r - l && sameSide)
        return l;
    if (c > r && c < l && l > r && c + r > l - r && sameSide)
        return r;
    return 0.0f;
}

ChaseFeed MakeChaseFeed(const CPLevel& level)
{
    ChaseFeed feed;
    feed.cameraSet = level.GetCameraSet();
    feed.distance = level.GetCurrentDistance();
    feed.height = level.GetCurrentHeight();
    feed.viewAngle = level.GetCurrentViewAngle();
    feed.angleDivisor = level.GetCurrentAngleDivisor();
    feed.distanceDivisor = level.GetCurrentDistanceDivisor();
    feed.fixedDistance = level.GetCameraSetValues(2).distance;
    feed.fixedHeight = level.GetCameraSetValues(2).height;
    feed.rollingView = level.GetRollingView();
    feed.sideSign = level.GetSideSign();
    feed.realTime = level.GetRealTimeAccumulator();
    feed.raceEnded = level.IsRaceEnded();
    feed.trackDirection = level.GetTrackDirection();
    return feed;
}

CPRenderBlock* RootBlock()
{
    CPRender* render = GetRender();
    return render ? render->GetRootBlock() : nullptr;
}

} // namespace

void CPLevel::Update()
{
    if (m_state != State::Running)
        return;
    DecideResult();
    CountDownCheckpoint();
    if (m_rolling)
        StepDemoCamera();
    UpdateClocks();
    StepPlayer();
    FeedCamera();
    StepOpponents();
    FindNearestPieces();
    PassCheckpointZones();
    FollowWithCamera();
    RecordAndReplay();
    SubmitDrawing();
}

void CPLevel::SetLevelTime(float seconds)
{
    const CPGameData* gameData = GetGameData();
    m_timeLimit = seconds * (gameData ? gameData->GetTimeCoefficient() : 1.0f);
}

void CPLevel::Post(const char* script, const char* command, const std::string& params) const
{
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript(script, command, params);
}

void CPLevel::EndRace(bool won)
{
    Post(kInterfaceScript, "show_message", won ? "finish!" : "lost!");
    Post(kCarScript, "game_over");
    m_raceEnded = 1;
}

// --- 1. the result ---

void CPLevel::DecideResult()
{
    if (m_raceOver)
        return;
    // A negative limit wins as the first place only, like 0.
    const int32_t limit = std::max(m_finishPlaceLimit, 0);
    int32_t place = -1;
    for (int32_t i = 0; i < 3; ++i)
        if (m_finisherSlots[size_t(i)] == kPlayerFinisher) {
            place = i;
            break;
        }
    // A timed run is judged by its time alone.
    if (place == 0 && m_timeAttack) {
        EndRace(TakeTimeAttackRecord());
        m_raceOver = 1;
        return;
    }
    if (place >= 0) {
        Post(kInterfaceScript, "place", kPlaceNames[place]);
        m_raceOver = 1;
        EndRace(place <= limit);
        return;
    }
    if (std::none_of(m_finisherSlots.begin(), m_finisherSlots.end(), [](int32_t s) { return s == kFreeSlot; })) {
        m_raceOver = 1;
        EndRace(false);
    }
}

bool CPLevel::TakeTimeAttackRecord()
{
    CPGameData* gameData = GetGameData();
    LevelRecord* record = gameData ? gameData->GetLevelRecord(m_levelNumber - 1) : nullptr;
    if (!record)
        return true; // an unnumbered level keeps no record: every run is a best
    // The round just completed: the round counter has moved on past it.
    const std::vector<float>& rounds = gameData->GetRoundTimes();
    const int32_t index = gameData->GetCurrentRound() - 2;
    if (index < 0 || size_t(index) >= rounds.size())
        return false;
    const float roundTime = rounds[size_t(index)];
    if (record->bestTime != 0.0f && !(roundTime < record->bestTime))
        return false;
    record->bestTime = roundTime;
    record->ghostCar = m_playerCarNameCopy;
    record->ghostFrames = m_recordSamples;
    return true;
}

// --- 2. the checkpoint count-down ---

void CPLevel::CountDownCheckpoint()
{
    const CPGameData* gameData = GetGameData();
    if (!gameData || !gameData->IsLevelStarted() || m_lastZone == -1 || m_raceEnded || m_raceOver || m_singleRace)
        return;
    m_checkpointTimeLeft -= g_DeltaTime;
    if (m_checkpointTimeLeft > 0.0f)
        return;
    Post(kInterfaceScript, "checkpoint", "timeout!,1");
    EndRace(false);
    m_checkpointTimeLeft = 0.0f;
    m_raceOver = 1;
}

// --- 3. the demonstration camera ---

void CPLevel::StepDemoCamera()
{
    m_rollingTimer += g_DeltaTime;
    if (m_rollingTimer <= kDemoSwitchSeconds)
        return;
    m_rollingTimer = 0.0f;
    if (Rand() % 2 == 0) {
        SetCameraView(Rand() % 2);
        return;
    }
    const int32_t view = Rand() % 3;
    if (view != m_rollingView) {
        m_rollingView = view;
        m_realTimeAccumulator = 0.0f;
        m_sideSign = Rand() % 2 ? 1.0f : -1.0f;
    }
}

// --- 4. the clocks ---

void CPLevel::UpdateClocks()
{
    m_levelClock += g_DeltaTime;
    m_timeLimit -= g_DeltaTime;
    const float now = float(GetTimerMilliseconds());
    m_realTimeAccumulator += (now - m_wallClockStamp) * 0.001f;
    m_wallClockStamp = now;
    UpdateRaceTime();
    // The limit stays at 0 once it has run out; the scripts hear it once.
    if (m_timeLimit < 0.0f) {
        m_timeLimit = 0.0f;
        if (!m_levelFailedSent) {
            if (CPScriptManager* scripts = GetScriptManager())
                scripts->PostToSubscribers("main", "level_failed", "");
            m_levelFailedSent = 1;
        }
    }
}

// --- 5. the player, in the physics' fixed steps ---

void CPLevel::StepPlayer()
{
    if (m_rolling || !m_player)
        return;
    m_fixedStepAccumulator += g_DeltaTime;
    while (m_fixedStepAccumulator >= kPlayerStep - kStepTolerance) {
        m_player->Update(kPlayerStep);
        m_fixedStepAccumulator -= kPlayerStep;
    }
}

// --- 6. the camera, the listener and the speed of the followed car ---

void CPLevel::FeedCamera()
{
    if (!m_cameraTarget)
        return;
    m_playerSpeed = m_cameraTarget->GetCarSpeed();
    if (m_camera)
        m_camera->Feed(*m_cameraTarget, MakeChaseFeed(*this));
}

// --- 7-8. the opponents on the frame time, and the player's car after the end ---

void CPLevel::StepOpponents()
{
    m_respawnTimer += std::min(g_DeltaTime, kLongestRespawnStep);
    IPComputerDrivers* drivers = GetComputerDrivers();
    CPGameData* gameData = GetGameData();
    for (size_t i = 0; i < m_participants.size(); ++i) {
        if (i >= kMaxOpponents && !m_startFlag)
            continue;
        IPParticipant* participant = m_participants[i];
        if (drivers)
            Drive(drivers, int32_t(i), participant);
        participant->Update(g_DeltaTime);
        if (i < kMaxOpponents && gameData) {
            // An opponent a script has taken out of the race (hidden) is no
            // longer on the radar.
            const std::string key = std::to_string(i);
            if (participant->IsVisible())
                gameData->GetAIPositions()[key] = VECTOR2(participant->GetPosition().x, participant->GetPosition().y);
            else
                gameData->GetAIPositions().erase(key);
        }
    }
    if (m_raceEnded && drivers && m_cameraTarget)
        Drive(drivers, kPlayerDriver, m_cameraTarget);
}

// --- 9. the road at the player ---

void CPLevel::FindNearestPieces()
{
    if (!m_player)
        return;
    const VECTOR3& position = m_player->GetPosition();
    CPSpline* splines[3] = {m_centrePath, m_leftEdge, m_rightEdge};
    float distances[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (!splines[i])
            continue;
        distances[i] = kPieceSearchRadius;
        const float angle = splines[i]->FindNearestSegment(position, distances[i], kPieceBackSteps, m_pathHints[size_t(i)]);
        if (i == 0 && m_pathHints[0])
            m_trackDirection = angle;
    }
    m_offRoadDistance = m_centrePath && m_leftEdge && m_rightEdge
                            ? OffRoadDistance(distances[0], distances[1], distances[2])
                            : 0.0f;
}

// --- 10. the checkpoint zones ---

void CPLevel::PassCheckpointZones()
{
    if (m_singleRace || m_raceEnded || !m_player)
        return;
    const VECTOR3& position = m_player->GetPosition();
    const int32_t count = int32_t(m_checkpointZones.size());
    for (int32_t i = 0; i < count; ++i) {
        // A plain model's extent lives in its part boxes (its object box is
        // empty), so the zone holds the car when either box does.
        const CPGameObject* zone = m_checkpointZones[size_t(i)].object;
        if (i == m_lastZone || !(zone->GetBoundsBox().Contains(position) || zone->GetPickBox().Contains(position)))
            continue;
        ++m_zonesPassed;
        CPGameData* gameData = GetGameData();
        if (m_checkpointTimeLeft > 0.0f) {
            const float tenths = float(int32_t(m_checkpointTimeLeft * 10.0f)) * 0.1f;
            const char* label = gameData ? gameData->GetString("bonus_time").c_str() : "";
            char params[256];
            std::snprintf(params, sizeof params, "time,%s,%f", label, tenths);
            m_postParams = params;
            Post(kInterfaceScript, "bonus_points", m_postParams);
        }
        m_checkpointTimeLeft = m_checkpointZones[size_t(i)].allowance;
        // The zone that closes the last round is the finish, not a checkpoint.
        const bool closesLastRound =
            gameData && gameData->GetCurrentRound() == kLastRound && m_zonesPassed == count + 1;
        if (!closesLastRound)
            Post(kInterfaceScript, "checkpoint", m_lastZone == -1 ? "checkpoint!,0" : "checkpoint!,1");
        m_lastZone = i;
        if (m_zonesPassed > count)
            m_zonesPassed = 1;
        return;
    }
}

// --- 11. the camera's frame and the minimap ---

void CPLevel::FollowWithCamera()
{
    if (m_camera && m_cameraTarget) {
        m_camera->Aim(MakeChaseFeed(*this));
        m_targetHeading = m_camera->GetTargetYaw();
        m_targetHeadingVector = m_camera->GetTargetHeading();
        m_camera->Update();
    }
    if (!m_miniMap)
        return;
    if (m_cameraTarget && m_camera)
        m_miniMap->SetCentre(m_cameraTarget->GetPosition(),
                             m_cameraSetIndex == 2 ? m_targetHeading : m_camera->GetYaw());
    if (CPRenderBlock* root = RootBlock())
        root->AddRenderObject(m_miniMap);
}

// --- 12. the time-attack run and its ghost ---

void CPLevel::RecordAndReplay()
{
    if (!m_timeAttack)
        return;
    if (m_player)
        RecordGhostFrame(m_recordSamples, m_replaySampleTime, m_levelClock, *m_player);
    if (!m_recordCarModel)
        return;
    if (const CPGameData* gameData = GetGameData())
        if (const LevelRecord* record = gameData->GetLevelRecord(m_levelNumber - 1))
            PlaceGhost(*m_recordCarModel, record->ghostFrames, m_replaySampleIndex, m_levelClock);
    if (CPRenderBlock* root = RootBlock())
        root->SubmitRenderTree(m_recordCarModel);
}

// --- 13-14. the drawing ---

void CPLevel::SubmitDrawing()
{
    CPRenderBlock* root = RootBlock();
    if (plane != 0.0f && m_terrain && root)
        root->SubmitRenderTree(m_terrain);
    const CPPerspectiveCamera* mainView = m_camera ? m_camera->GetMainView() : nullptr;
    for (IPParticipant* participant : m_participants)
        participant->Render(mainView);
    if (!m_rolling && m_player)
        m_player->Render(mainView);
    if (!root)
        return;
    // The ground model, the scenery the view sees and the objects with a
    // body, which stay outside the tree.
    if (m_scene)
        SubmitPartsInView(root, m_scene, mainView);
    if (quadlevels) {
        if (m_quadTree)
            m_quadTree->SubmitVisible(mainView);
    } else if (m_tree) {
        m_tree->CollectVisible(mainView);
    }
    for (CPGameObject* object : m_bodiedObjects)
        root->SubmitRenderTree(object);
}
