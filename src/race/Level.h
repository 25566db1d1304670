#pragma once
// The one running level: the scene read from a ".lvl" file, the race
// participants, the chase camera, the road splines and the spatial
// structures, the checkpoint lists of the lap count and of the checkpoint
// race, the race clocks and results, and the camera sets read from the
// player's car description. At most one exists; GetLevel reaches it.
//
// Life: InitLevel makes a level and loads it; Start adds the computer drivers
// (priority 100), the physics (400) and the level's own update (500) to the
// kernel; Stop takes them out again and lets the race's objects go; the
// destruction deletes the rest. A level whose load failed is empty: Start
// and Stop log and do nothing, the update and every query answer as for a
// level without participants. A stopped level is not started again: a new
// race needs a new load.
//
// Ownership: the level owns and deletes everything it loaded or made (model
// trees, participants, splines, camera, minimap, tree, the objects it
// adopts). Deletion waits until the drivers and the physics are stopped, so
// neither ever holds a deleted object. Participants are made through the
// installed IPParticipantFactory; without one a load fails.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/math/Math3D.h"
#include "race/GhostFrame.h"
#include "scene/GameObject.h"
#include "sky/SkyLevel.h"

class CPCamera;
class CPFileReader;
class CPLevelBranch;
class CPLine;
class CPMiniMap;
class CPObjUpdater;
class CPQuadTree;
class CPSpline;
class IPComputerDrivers;
class IPParticipant;
struct LevelObject;

// One mission checkpoint object ("chk<n>_<model>"), hidden until shown.
struct MissionCheckpoint {
    std::string numberText;
    int32_t number = 0;
    CPGameObject* object = nullptr; // owned by the level
};

// A level object named checkpoint or checkpoint_a: reaching it gives the
// allowance in seconds to reach the next.
struct CheckpointZone {
    CPGameObject* object = nullptr; // one of the level objects
    float allowance = 0.0f;
};

class CPLevel : public IPSkyLevel
{
public:
    // The lap checkpoints and the two counters per participant.
    static constexpr size_t kParticipantSlots = 20;
    // Opponents beyond these share the player's driver and its slots.
    static constexpr size_t kMaxOpponents = 11;
    // The driver that drives the player once the race has ended.
    static constexpr int32_t kPlayerDriver = 11;
    // What a finisher slot holds: free, or the player (the others hold the
    // index of the participant).
    static constexpr int32_t kFreeSlot = -1;
    static constexpr int32_t kPlayerFinisher = 100;
    // Kernel priorities of what Start adds.
    static constexpr int32_t kDriversPriority = 100;
    static constexpr int32_t kPhysicsPriority = 400;
    static constexpr int32_t kUpdatePriority = 500;
    // The priority level objects, participants and the scene are activated at.
    static constexpr int32_t kObjectPriority = 200;
    // The player's fixed step.
    static constexpr float kPlayerStep = 1.0f / 60.0f;
    static constexpr float kStartTimeLimit = 600.0f;
    // Grid cells are this many units square.
    static constexpr float kGridCell = 10.0f;

    enum class State { Empty, Loaded, Running, Stopped };

    // Becomes the level singleton and the sky's level before anything else.
    CPLevel();
    // Stops a level that was not stopped, deletes what it owns in reverse
    // order and clears the singleton last.
    virtual ~CPLevel();
    CPLevel(const CPLevel&) = delete;
    CPLevel& operator=(const CPLevel&) = delete;

    virtual std::string GetClassName() const { return "CPLevel"; }

    // --- loading (LevelLoad.cpp) ---
    // Reads "Data\Levels\<name>.lvl" and builds the level. False, with one
    // line in the log naming the file, when the name is refused, the file
    // cannot be read or is damaged, or no participants can be made; the
    // level then stays empty. A level loads once.
    bool Load(const std::string& name, bool singleRace, bool timeAttack);
    // The same from bytes already read (tests, the fuzz target).
    bool Load(const std::string& name, CPFileReader& file, bool singleRace, bool timeAttack);
    // One mission checkpoint object, hidden, at the pose given.
    void LoadLevelObject(const std::string& name, const VECTOR3& position, const QUATERNION& rotation);

    // --- lifecycle (LevelLifecycle.cpp) ---
    void Start();
    void Stop();
    // The race update, once per kernel pass while the level runs.
    void Update();
    // The end of the camera target's gloom: the drivers run again and the
    // participants from the sixth on come back at height 3.
    void StartOpponents();
    void ClearStartFlag() { m_startFlag = 0; }
    // Camera set 0, 1 or 2 becomes the active one; any other value only
    // changes the set number.
    void SetCameraView(int32_t set);
    void SetPlayerCarName(const std::string& name);
    // The level owns the object from now on: it is deactivated at Stop and
    // deleted with the level (script clones).
    void AdoptObject(CPGameObject* object);

    // --- laps and race progress (LevelLaps.cpp) ---
    void BuildCheckpointList();
    void RaceProgress();
    void UpdateRaceTime();
    // The nearest lap checkpoint to a point on the ground, -1 with none; on
    // equal distance the later one.
    int32_t NearestCheckpoint(const VECTOR3& point) const;
    // The steps from checkpoint a to b, corrected once each way across the
    // wrap by the checkpoint count less one.
    int32_t WrappedStep(int32_t from, int32_t to) const;

    // --- queries (LevelQueries.cpp) ---
    bool CrossPlayerRay(RayQuery& query);
    bool CrossRay(RayQuery& query);
    bool HitsAnyParticipant(RayQuery& query);
    void PlayerFireAt(const VECTOR3& point, CPGameObject* target);
    void CollectRayHits(const VECTOR3& point, float radius, std::vector<CPSmartPtr<CPGameObject>>& out);
    // Into the grid cell of the object's position; an object outside the
    // grid is not kept.
    void AddToGrid(CPGameObject* object);
    bool IsPlayerMovingBackwards() const;
    // Whether the segment passes within about 10 units of the player.
    bool IsNearPlayer(const RayQuery& query) const;

    // --- IPSkyLevel ---
    GfxLight* GetLevelLight() override { return &m_light; }
    void SubmitLight() override;

    // --- state ---
    State GetState() const { return m_state; }
    bool IsLoaded() const { return m_state != State::Empty; }
    bool IsRunning() const { return m_state == State::Running; }
    const std::string& GetLevelName() const { return m_levelName; }
    int32_t GetLevelNumber() const { return m_levelNumber; }
    float GetLevelWidth() const { return m_levelWidth; }
    float GetLevelDepth() const { return m_levelDepth; }
    int32_t GetGridWidth() const { return m_gridWidth; }
    int32_t GetGridHeight() const { return m_gridHeight; }
    const std::vector<CPGameObject*>& GetGridCell(int32_t ix, int32_t iy) const;
    bool IsSingleRace() const { return m_singleRace != 0; }
    bool IsTimeAttack() const { return m_timeAttack != 0; }
    bool IsRolling() const { return m_rolling != 0; }
    int32_t GetTransportCount() const { return m_transportCount; }

    // --- what the level holds ---
    CPCamera* GetCamera() const { return m_camera; }
    CPSpline* GetCentrePath() const { return m_centrePath; }
    CPSpline* GetLeftSpline() const { return m_leftEdge; }
    CPSpline* GetRightSpline() const { return m_rightEdge; }
    CPMiniMap* GetMiniMap() const { return m_miniMap; }
    CPLevelBranch* GetTree() const { return m_tree; }
    CPQuadTree* GetQuadTree() const { return m_quadTree.get(); }
    CPGameObject* GetScene() const { return m_scene; }
    CPGameObject* GetRoadPhysics() const { return m_roadPhysics; }
    CPGameObject* GetTerrain() const { return m_terrain; }
    CPGameObject* GetRecordCarModel() const { return m_recordCarModel; }
    IPParticipant* GetPlayer() const { return m_player; }
    IPParticipant* GetCameraTarget() const { return m_cameraTarget; }
    void SetCameraTarget(IPParticipant* target) { m_cameraTarget = target; }
    // The opponents in creation order (in rolling mode the player is last).
    const std::vector<IPParticipant*>& GetParticipants() const { return m_participants; }
    const std::vector<CPGameObject*>& GetLevelObjects() const { return m_levelObjects; }
    // Objects the ray queries test after the level objects; not owned.
    std::vector<CPSmartPtr<CPGameObject>>& GetExtraObjects() { return m_extraObjects; }
    // The objects with a physics body: drawn whole, outside the tree.
    const std::vector<CPGameObject*>& GetBodiedObjects() const { return m_bodiedObjects; }
    const std::unordered_map<std::string, VECTOR3>& GetEnemySources() const { return m_enemySources; }
    std::list<MissionCheckpoint>& GetMissionCheckpoints() { return m_missionCheckpoints; }
    std::list<MissionCheckpoint>::iterator GetCurrentMissionCheckpoint() const { return m_currentMissionCheckpoint; }
    CPGameObject* GetShownMissionCheckpoint() const { return m_shownMissionCheckpoint; }
    void SetShownMissionCheckpoint(CPGameObject* object) { m_shownMissionCheckpoint = object; }
    const std::vector<CheckpointZone>& GetCheckpointZones() const { return m_checkpointZones; }
    // The start posts and the line between them.
    const VECTOR3& GetLeftStartPost() const { return m_leftStartPost; }
    const VECTOR3& GetRightStartPost() const { return m_rightStartPost; }
    const VECTOR3& GetStartLineDirection() const { return m_startLineDirection; }
    const VECTOR3& GetStartLineCentre() const { return m_startLineCentre; }
    const VECTOR3& GetPlayerStartPosition() const { return m_playerStartPosition; }
    const QUATERNION& GetPlayerStartRotation() const { return m_playerStartRotation; }

    // --- race values (read and written by the race update and the scripts) ---
    // Seconds since the load, advanced by the update.
    float GetLevelClock() const { return m_levelClock; }
    float GetTimeLimit() const { return m_timeLimit; }
    void SetTimeLimit(float seconds) { m_timeLimit = seconds; }
    // The time limit a script gives, scaled by the difficulty's time
    // coefficient (LevelUpdate.cpp).
    void SetLevelTime(float seconds);
    bool IsRaceRunning() const { return m_raceRunning != 0; }
    void SetRaceRunning(bool running) { m_raceRunning = running ? 1 : 0; }
    bool IsReversed() const { return m_reversed != 0; }
    void SetReversed(bool reversed) { m_reversed = reversed ? 1 : 0; }
    int32_t GetFinishPlaceLimit() const { return m_finishPlaceLimit; }
    void SetFinishPlaceLimit(int32_t place) { m_finishPlaceLimit = place; }
    const std::array<int32_t, 3>& GetFinisherSlots() const { return m_finisherSlots; }
    bool IsRaceOver() const { return m_raceOver != 0; }
    void SetRaceOver(bool over) { m_raceOver = over ? 1 : 0; }
    bool IsRaceEnded() const { return m_raceEnded != 0; }
    void SetRaceEnded(bool ended) { m_raceEnded = ended ? 1 : 0; }
    bool IsLevelFailedSent() const { return m_levelFailedSent != 0; }
    bool GetStartFlag() const { return m_startFlag != 0; }
    bool AreShotsBlocked() const { return m_shotsBlocked != 0; }
    void SetPlayerFires(bool fires) { m_playerFires = fires ? 1 : 0; }
    bool IsPlayerFiring() const { return m_playerFires != 0; }
    float GetPlayerSpeed() const { return m_playerSpeed; }
    void SetPlayerSpeed(float speed) { m_playerSpeed = speed; }
    // The camera target's heading (GroundHeading) and forward direction on
    // the ground; the update keeps them.
    float GetTargetHeading() const { return m_targetHeading; }
    void SetTargetHeading(float heading) { m_targetHeading = heading; }
    const VECTOR3& GetTargetHeadingVector() const { return m_targetHeadingVector; }
    void SetTargetHeadingVector(const VECTOR3& v) { m_targetHeadingVector = v; }
    // The angle of the centre-path piece nearest the player as the splines
    // give it (against the running direction); the update keeps it.
    float GetTrackDirection() const { return m_trackDirection; }
    void SetTrackDirection(float angle) { m_trackDirection = angle; }
    float GetOffRoadDistance() const { return m_offRoadDistance; }
    void SetOffRoadDistance(float distance) { m_offRoadDistance = distance; }
    float GetRespawnTimer() const { return m_respawnTimer; }
    void SetRespawnTimer(float seconds) { m_respawnTimer = seconds; }
    float GetCheckpointTimeLeft() const { return m_checkpointTimeLeft; }
    void SetCheckpointTimeLeft(float seconds) { m_checkpointTimeLeft = seconds; }
    int32_t GetLastZone() const { return m_lastZone; }
    void SetLastZone(int32_t zone) { m_lastZone = zone; }
    int32_t GetZonesPassed() const { return m_zonesPassed; }
    void SetZonesPassed(int32_t count) { m_zonesPassed = count; }
    CPLine* GetPathHint(int index) const { return m_pathHints[size_t(index)]; }
    void SetPathHint(int index, CPLine* line) { m_pathHints[size_t(index)] = line; }
    std::vector<GhostFrame>& GetRecordSamples() { return m_recordSamples; }
    float GetReplaySampleTime() const { return m_replaySampleTime; }
    void SetReplaySampleTime(float t) { m_replaySampleTime = t; }
    int32_t GetReplaySampleIndex() const { return m_replaySampleIndex; }
    void SetReplaySampleIndex(int32_t index) { m_replaySampleIndex = index; }
    const std::string& GetPlayerCarName() const { return m_playerCarName; }
    const std::string& GetPlayerCarNameCopy() const { return m_playerCarNameCopy; }

    // --- lap counting ---
    const std::vector<CPLine*>& GetLapCheckpoints() const { return m_lapCheckpoints; }
    int32_t GetPlayerCheckpointIndex() const { return m_playerCheckpointIndex; }
    int32_t GetPlayerProgress() const { return m_playerProgress; }
    int32_t GetStartCheckpointIndex() const { return m_startCheckpointIndex; }
    const std::vector<int32_t>& GetOpponentCheckpointIndices() const { return m_opponentCheckpointIndices; }
    const std::vector<int32_t>& GetOpponentProgress() const { return m_opponentProgress; }

    // --- camera sets (0 "camera", 1 "camera2", 2 "camera3") ---
    struct CameraSet {
        float distance = 0.0f, height = 0.0f, angle = 0.0f;
        float angleDivisor = 0.0f, distanceDivisor = 0.0f;
        float blur = 0.0f, fieldOfView = 50.0f;
    };
    int32_t GetCameraSet() const { return m_cameraSetIndex; }
    const CameraSet& GetCameraSetValues(int set) const { return m_cameraSets[size_t(set)]; }
    float GetCurrentDistance() const { return m_currentDistance; }
    float GetCurrentHeight() const { return m_currentHeight; }
    float GetCurrentViewAngle() const { return m_currentViewAngle; }
    float GetCurrentAngleDivisor() const { return m_currentAngleDivisor; }
    float GetCurrentDistanceDivisor() const { return m_currentDistanceDivisor; }
    // The demonstration camera's values.
    float GetSideSign() const { return m_sideSign; }
    void SetSideSign(float sign) { m_sideSign = sign; }
    int32_t GetRollingView() const { return m_rollingView; }
    void SetRollingView(int32_t view) { m_rollingView = view; }
    float GetRollingTimer() const { return m_rollingTimer; }
    void SetRollingTimer(float seconds) { m_rollingTimer = seconds; }
    float GetRealTimeAccumulator() const { return m_realTimeAccumulator; }
    void SetRealTimeAccumulator(float seconds) { m_realTimeAccumulator = seconds; }
    float GetWallClockStamp() const { return m_wallClockStamp; }

private:
    // --- loading steps (LevelLoad.cpp) ---
    bool Refuse(const std::string& path, const std::string& why);
    void PlaceObject(const LevelObject& record);
    void LoadModelObject(const std::string& model, const LevelObject& record, bool zone, float allowance);
    void LoadTerrain();
    void LoadRoadPhysics();
    void CreateOpponents(const std::vector<LevelObject>& starts);
    void CreatePlayer();
    void ReadPlayerCameraSets(const CPGameObject& player);
    void BuildStaticStructure();
    IPParticipant* MakeParticipant(const std::string& model, const std::string& carName);

    // --- the race update's steps, in their order (LevelUpdate.cpp) ---
    void DecideResult();
    void CountDownCheckpoint();
    void StepDemoCamera();
    void UpdateClocks();
    void StepPlayer();
    void FeedCamera();
    void StepOpponents();
    void FindNearestPieces();
    void PassCheckpointZones();
    void FollowWithCamera();
    void RecordAndReplay();
    void SubmitDrawing();
    // Posts a command to one script.
    void Post(const char* script, const char* command, const std::string& params = "") const;
    // "show_message" with the win or the loss, "game_over" to the car's
    // script, and the race has ended.
    void EndRace(bool won);
    // A time-attack finish: true, and the run becomes the level's record,
    // when its round beats the best time (or there is none yet).
    bool TakeTimeAttackRecord();

    // --- lifecycle steps (LevelLifecycle.cpp) ---
    // Deletes what Stop let go of, once the drivers and the physics are stopped.
    void DeleteReleased();
    void DeleteEverything();

    // --- lap steps (LevelLaps.cpp) ---
    void ProgressPlayer();
    void ProgressOpponents();
    // Whether the move from previous to position crosses the line through
    // the start posts between them.
    bool ReachesStartLine(const VECTOR3& position, const VECTOR3& previous) const;
    // The distance of a point from the line through the start posts on the
    // ground (0 for every point when there are no posts).
    float StartLineDistance(const VECTOR3& position) const;
    void TakeFinisherSlot(int32_t finisher);

    State m_state = State::Empty;
    std::string m_levelName;

    // The fields of the level record, in order.
    float m_levelClock = 0.0f;
    float m_replaySampleTime = 0.0f;
    int32_t m_replaySampleIndex = 0;
    int32_t m_transportCount = 0;
    int32_t m_cameraSetIndex = 0;
    float m_currentViewAngle = 0.0f;
    float m_sideSign = 1.0f;
    uint8_t m_rolling = 1;
    std::string m_playerCarName = "zil_130_";
    float m_wallClockStamp = 0.0f;
    CPSpline* m_centrePath = nullptr;
    CPSpline* m_leftEdge = nullptr;
    CPSpline* m_rightEdge = nullptr;
    uint8_t m_levelFailedSent = 0;
    std::unordered_map<std::string, VECTOR3> m_enemySources;
    std::list<MissionCheckpoint> m_missionCheckpoints;
    std::list<MissionCheckpoint>::iterator m_currentMissionCheckpoint;
    CPGameObject* m_shownMissionCheckpoint = nullptr;
    CPObjUpdater* m_updateTask = nullptr;
    CPGameObject* m_scene = nullptr;
    CPGameObject* m_roadPhysics = nullptr;
    CPGameObject* m_terrain = nullptr;
    CPLevelBranch* m_tree = nullptr;
    std::unique_ptr<CPQuadTree> m_quadTree;
    std::vector<CPGameObject*> m_levelObjects;
    std::vector<CPSmartPtr<CPGameObject>> m_extraObjects;
    std::vector<std::vector<CPGameObject*>> m_grid;
    CPCamera* m_camera = nullptr;
    GfxLight m_light;
    float m_levelWidth = 10.0f;
    float m_levelDepth = 10.0f;
    float m_timeLimit = 0.0f;
    float m_playerSpeed = 0.0f;
    float m_currentDistance = 7.0f;
    float m_currentHeight = 2.0f;
    std::array<CameraSet, 3> m_cameraSets;
    float m_currentAngleDivisor = 0.0f;
    float m_currentDistanceDivisor = 0.0f;
    int32_t m_gridWidth = 0;
    int32_t m_gridHeight = 0;
    int32_t m_levelNumber = 0;
    IPParticipant* m_player = nullptr;
    IPParticipant* m_cameraTarget = nullptr;
    std::vector<IPParticipant*> m_participants;
    uint8_t m_playerFires = 0;
    float m_targetHeading = 0.0f;
    VECTOR3 m_targetHeadingVector;
    int32_t m_rollingView = 0;
    float m_rollingTimer = 0.0f;
    std::array<CPLine*, 3> m_pathHints{};
    uint8_t m_startFlag = 1;
    std::vector<CPLine*> m_lapCheckpoints;
    // The lap checkpoints' positions on the ground, kept with the list.
    std::vector<VECTOR2> m_checkpointPoints;
    std::vector<int32_t> m_opponentCheckpointIndices = std::vector<int32_t>(kParticipantSlots, 0);
    std::vector<int32_t> m_opponentProgress = std::vector<int32_t>(kParticipantSlots, 0);
    uint8_t m_raceRunning = 0;
    int32_t m_playerCheckpointIndex = 0;
    int32_t m_playerProgress = 0;
    int32_t m_startCheckpointIndex = 0;
    VECTOR3 m_startLineDirection;
    VECTOR3 m_startLineCentre;
    std::array<int32_t, 3> m_finisherSlots{kFreeSlot, kFreeSlot, kFreeSlot};
    uint8_t m_raceOver = 0;
    float m_offRoadDistance = 0.0f;
    CPGameObject* m_recordCarModel = nullptr;
    CPMiniMap* m_miniMap = nullptr;
    uint8_t m_timeAttack = 0;
    std::string m_playerCarNameCopy;
    std::vector<GhostFrame> m_recordSamples;
    uint8_t m_singleRace = 0;
    float m_realTimeAccumulator = 0.0f;
    uint8_t m_raceEnded = 0;
    float m_trackDirection = 0.0f;
    uint8_t m_reversed = 0;
    int32_t m_finishPlaceLimit = 0;
    std::vector<CheckpointZone> m_checkpointZones;
    float m_checkpointTimeLeft = 0.0f;
    // A post's parameters made from numbers, kept so posting reuses its room.
    std::string m_postParams;
    int32_t m_lastZone = -1;
    int32_t m_zonesPassed = 0;
    uint8_t m_shotsBlocked = 0;
    float m_respawnTimer = 0.0f;
    float m_fixedStepAccumulator = 0.0f;

    // What the load keeps beside the record.
    VECTOR3 m_leftStartPost;
    VECTOR3 m_rightStartPost;
    VECTOR3 m_playerStartPosition{100.0f, 100.0f, 1.0f};
    QUATERNION m_playerStartRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The static level objects the tree or quadtree is built from.
    std::vector<CPGameObject*> m_staticObjects;
    std::vector<CPGameObject*> m_bodiedObjects;
    std::unordered_map<std::string, CPGameObject*> m_objectsByName;
    std::vector<CPGameObject*> m_adoptedObjects;
    // Let go of by Stop, deleted once the drivers and the physics are stopped.
    std::vector<CPGameObject*> m_released;
    std::vector<CPSpline*> m_releasedSplines;
    // The player's and the opponents' positions in the last progress step
    // (a fast car may pass the start line between two frames).
    VECTOR3 m_previousPlayerPosition;
    bool m_hasPreviousPlayerPosition = false;
};

// The level singleton, or null.
CPLevel* GetLevel();

// The forward direction of a car or start turned by the orientation (cars
// face their -y axis), and its heading on the ground: the angle from +x,
// negative when the direction points to -y.
VECTOR3 ForwardDirection(const QUATERNION& orientation);
float GroundHeading(const QUATERNION& orientation);

// Stops and deletes the level there is, then makes a new one and loads it;
// the new level is the singleton even when its load fails.
CPLevel* InitLevel(const std::string& name, bool singleRace, bool timeAttack);
// Deletes the level there is, if any.
void DeleteLevel();

// What race hands the layers below it at start-up: the player's velocity for
// the motion blur. The program calls it once.
void InstallRaceSeams();
