// The level object itself: construction, destruction, the singleton, the
// seams race installs and the small operations of the camera sets.
#include "race/Level.h"

#include <cmath>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/ObjUpdater.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "race/Camera.h"
#include "race/ComputerDrivers.h"
#include "race/LevelBranch.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "race/RaceStopHook.h"
#include "race/Spline.h"
#include "render/PlayerSpeed.h"
#include "render/Render.h"
#include "scene/LevelShadow.h"
#include "scene/QuadTree.h"

namespace
{
CPLevel* g_level = nullptr;

// The engine volume of the three camera sets.
constexpr float kEngineVolumeFactor[3] = {0.3f, 0.35f, 0.4f};
} // namespace

CPLevel* GetLevel() { return g_level; }

CPLevel::CPLevel()
{
    g_level = this;
    m_wallClockStamp = float(GetTimerMilliseconds());
    m_enemySources.reserve(100);
    m_currentMissionCheckpoint = m_missionCheckpoints.end();
    SetSkyLevel(this);
}

CPLevel::~CPLevel()
{
    if (m_state == State::Loaded || m_state == State::Running)
        Stop();
    DeleteEverything();
    if (GetSkyLevel() == this)
        SetSkyLevel(nullptr);
    ClearLevelShadowMatrix();
    if (g_level == this)
        g_level = nullptr;
}

void CPLevel::DeleteEverything()
{
    // Nothing may keep driving or simulating what goes now.
    if (IPComputerDrivers* drivers = GetComputerDrivers())
        drivers->Clear();
    // The structures that hold objects go before the objects.
    m_quadTree.reset();
    delete m_tree;
    m_tree = nullptr;
    m_extraObjects.clear();
    m_checkpointZones.clear();
    m_cameraTarget = nullptr;
    m_shownMissionCheckpoint = nullptr;
    m_currentMissionCheckpoint = m_missionCheckpoints.end();
    m_lapCheckpoints.clear();
    m_checkpointPoints.clear();
    m_pathHints = {};

    delete m_miniMap;
    m_miniMap = nullptr;
    delete m_recordCarModel;
    m_recordCarModel = nullptr;
    for (IPParticipant* participant : m_participants)
        if (participant != m_player)
            delete participant;
    m_participants.clear();
    delete m_player;
    m_player = nullptr;
    m_grid.clear();
    delete m_camera;
    m_camera = nullptr;
    for (CPGameObject* object : m_levelObjects)
        delete object;
    m_levelObjects.clear();
    m_staticObjects.clear();
    m_bodiedObjects.clear();
    m_objectsByName.clear();
    delete m_terrain;
    m_terrain = nullptr;
    delete m_roadPhysics;
    m_roadPhysics = nullptr;
    delete m_scene;
    m_scene = nullptr;
    if (m_updateTask) {
        m_updateTask->Stop();
        AddPendingDelete(m_updateTask);
        m_updateTask = nullptr;
    }
    for (MissionCheckpoint& checkpoint : m_missionCheckpoints)
        delete checkpoint.object;
    m_missionCheckpoints.clear();
    m_currentMissionCheckpoint = m_missionCheckpoints.end();
    for (CPSpline* spline : {m_rightEdge, m_leftEdge, m_centrePath})
        delete spline;
    m_centrePath = m_leftEdge = m_rightEdge = nullptr;
    for (CPGameObject* object : m_adoptedObjects)
        delete object;
    m_adoptedObjects.clear();
    DeleteReleased();
}

void CPLevel::DeleteReleased()
{
    for (CPGameObject* object : m_released)
        delete object;
    m_released.clear();
    for (CPSpline* spline : m_releasedSplines)
        delete spline;
    m_releasedSplines.clear();
}

void CPLevel::SubmitLight()
{
    if (CPRender* render = GetRender())
        render->SubmitLight(m_light);
}

const std::vector<CPGameObject*>& CPLevel::GetGridCell(int32_t ix, int32_t iy) const
{
    static const std::vector<CPGameObject*> kNone;
    if (ix < 0 || iy < 0 || ix >= m_gridWidth || iy >= m_gridHeight || m_grid.empty())
        return kNone;
    return m_grid[size_t(ix) * size_t(m_gridHeight) + size_t(iy)];
}

void CPLevel::SetPlayerCarName(const std::string& name)
{
    if (&name != &m_playerCarName)
        m_playerCarName = name;
}

void CPLevel::AdoptObject(CPGameObject* object)
{
    if (!object)
        return;
    for (CPGameObject* adopted : m_adoptedObjects)
        if (adopted == object)
            return;
    m_adoptedObjects.push_back(object);
}

VECTOR3 ForwardDirection(const QUATERNION& orientation)
{
    MATRIX rotation;
    MatrixRotationQuaternion(&rotation, &orientation);
    const VECTOR3 forward(0.0f, -1.0f, 0.0f);
    VECTOR3 f;
    Vec3TransformNormal(&f, &forward, &rotation);
    return f;
}

float GroundHeading(const QUATERNION& orientation)
{
    const VECTOR3 f = ForwardDirection(orientation);
    const float heading = ClampedAcos(f.x);
    return f.y < 0.0f ? -heading : heading;
}

void CPLevel::SetCameraView(int32_t set)
{
    m_cameraSetIndex = set;
    if (set < 0 || set > 2)
        return;
    m_cameraTarget = m_player;
    // Set 2 keeps the chase values of set 0 and looks from its fixed view.
    const CameraSet& chase = m_cameraSets[set == 1 ? 1 : 0];
    m_currentHeight = chase.height;
    m_currentDistance = chase.distance;
    m_currentAngleDivisor = chase.angleDivisor;
    m_currentDistanceDivisor = chase.distanceDivisor;
    m_currentViewAngle = chase.angle;
    if (m_camera)
        m_camera->SetFixedViewOn(set == 2);
    if (blur)
        if (CPRender* render = GetRender())
            render->UpdateBlurGrid(m_cameraSets[size_t(set)].blur);
    if (set != 2 && m_camera && m_cameraTarget)
        m_camera->SetYaw(GroundHeading(m_cameraTarget->GetOrientation()));
    if (m_player)
        m_player->SetEngineVolume(soundVolume * kEngineVolumeFactor[set]);
}

CPLevel* InitLevel(const std::string& name, bool singleRace, bool timeAttack)
{
    DeleteLevel();
    auto* level = new CPLevel();
    level->Load(name, singleRace, timeAttack);
    return level;
}

void DeleteLevel()
{
    RunRaceStopHook();
    delete g_level;
}

void InstallRaceSeams()
{
    SetPlayerVelocitySource([](VECTOR3& velocity) {
        CPLevel* level = GetLevel();
        if (!level || !level->GetPlayer() || level->IsRaceEnded())
            return false;
        velocity = level->GetPlayer()->GetVelocity();
        return true;
    });
}
