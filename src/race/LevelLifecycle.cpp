// The level's life after loading: Start adds its tasks, the update runs the
// race each pass, Stop takes the race apart in order; and the return of the
// opponents after a gloom.
#include "race/Level.h"

#include <cstdio>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/ObjUpdater.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "race/Camera.h"
#include "race/ComputerDrivers.h"
#include "race/GameData.h"
#include "race/LevelBranch.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "race/RaceStopHook.h"
#include "race/Spline.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/ParticlesManager.h"
#include "scene/QuadTree.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"

namespace
{

// The pass of the main view and of the second view, and the passes whose
// world matrix the level sets.
constexpr int kMainViewPass = 16;
constexpr int kSecondViewPass = 120;
constexpr int kTerrainPass = 17;
constexpr int kShadowPass = 16;
// Participants from this index on wait out the gloom off the track.
constexpr size_t kFirstHeldParticipant = 5;
constexpr float kReturnHeight = 3.0f;
// The round times a racer record starts the race with.
constexpr size_t kPresetRacerTimes = 5;

const char* StateName(CPLevel::State state)
{
    switch (state) {
    case CPLevel::State::Empty:
        return "it was not loaded";
    case CPLevel::State::Loaded:
        return "it was not started";
    case CPLevel::State::Running:
        return "it runs already";
    case CPLevel::State::Stopped:
        return "it was stopped; a new race needs a new level";
    }
    return "";
}

} // namespace

void CPLevel::Start()
{
    if (m_state != State::Loaded) {
        GetMessageLog()->Print(0, "Level \"%s\" is not started: %s\n", m_levelName.c_str(), StateName(m_state));
        return;
    }
    m_state = State::Running;
    // A new race: nothing decided yet.
    m_finishPlaceLimit = 0;
    m_raceOver = 0;
    m_raceEnded = 0;
    m_finisherSlots = {kFreeSlot, kFreeSlot, kFreeSlot};
    m_fixedStepAccumulator = 0.0f;
    g_DeltaTime = 0.0f;

    // The tasks, in pass order drivers, physics, update.
    CPKernel* kernel = GetKernel();
    IPComputerDrivers* drivers = GetComputerDrivers();
    CPPhysics* physics = GetPhysics();
    if (drivers)
        drivers->SetPriority(kDriversPriority);
    if (physics) {
        physics->SetPriority(kPhysicsPriority);
        if (kernel)
            kernel->AddTask(CPSmartPtr<IPTask>(physics));
    }
    if (m_camera) {
        m_camera->AssignMainViewToPass(kMainViewPass);
        m_camera->AssignSecondViewToPass(kSecondViewPass);
    }
    if (CPRender* render = GetRender()) {
        if (m_camera)
            render->SetLevelViews(m_camera->GetMainView(), m_camera->GetSecondView());
        MATRIX identity;
        MatrixIdentity(&identity);
        render->SetPassTransform(identity, kTerrainPass);
        const VECTOR4 light(m_light.Direction, 0.0f);
        const PLANE ground(0.0f, 0.0f, -1.0f, 0.0f);
        MATRIX shadow;
        MatrixShadow(&shadow, &light, &ground);
        render->SetPassTransform(shadow, kShadowPass);
        // Every material the level may draw has its block from the start.
        CPMaterialManager* materials = GetMaterialManager();
        if (CPRenderBlock* root = render->GetRootBlock(); root && materials)
            root->KeepBlocksFor(materials->GetMaterials());
    }
    if (m_updateTask) {
        m_updateTask->Stop();
        AddPendingDelete(m_updateTask);
    }
    m_updateTask = new CPObjUpdater(this, &CPLevel::Update);
    m_updateTask->SetPriority(kUpdatePriority);
    if (kernel) {
        kernel->AddTask(CPSmartPtr<IPTask>(m_updateTask));
        if (drivers)
            kernel->AddTask(CPSmartPtr<IPTask>(drivers));
    }

    m_shotsBlocked = 0;
    if (m_player)
        m_player->Activate(kObjectPriority);
    if (m_scene)
        m_scene->Activate(kObjectPriority);
    m_currentMissionCheckpoint = m_missionCheckpoints.begin();
    m_timeLimit = kStartTimeLimit;

    // The scripts' interface and the round times.
    CPGameData* gameData = GetGameData();
    if (CPScriptManager* scripts = GetScriptManager()) {
        char money[64];
        std::snprintf(money, sizeof money, "%.2f", gameData ? gameData->GetMoney() : 0.0f);
        scripts->PostToScript("gamemenu", "set_money", money);
        scripts->PostToScript("gamemenu", "init_game_interface", "");
    }
    if (gameData) {
        gameData->StoreRoundTime(0.0f);
        for (auto& [key, record] : gameData->GetRacerTimes())
            for (size_t i = 0; i < kPresetRacerTimes && i < record.times.size(); ++i)
                record.times[i] = gameData->GetRoundTime();
    }

    BuildCheckpointList();
}

void CPLevel::Stop()
{
    RunRaceStopHook();
    if (m_state != State::Loaded && m_state != State::Running) {
        GetMessageLog()->Print(0, "Level \"%s\" is not stopped: %s\n", m_levelName.c_str(), StateName(m_state));
        return;
    }
    m_state = State::Stopped;
    ClearStartFlag();
    if (m_scene)
        m_scene->Deactivate();
    SetCurrentCamera(nullptr);
    if (CPRender* render = GetRender())
        render->SetLevelViews(nullptr, nullptr);

    // The splines and the lap lists go (the splines once nothing drives).
    for (CPSpline* spline : {m_centrePath, m_leftEdge, m_rightEdge})
        if (spline)
            m_releasedSplines.push_back(spline);
    m_centrePath = m_leftEdge = m_rightEdge = nullptr;
    m_pathHints = {};
    m_lapCheckpoints.clear();
    m_checkpointPoints.clear();
    m_opponentCheckpointIndices.clear();
    m_opponentProgress.clear();
    m_raceRunning = 0;

    // Out of the kernel and out of the level; the structures that hold
    // the objects go first.
    if (m_tree) {
        m_tree->DeactivateObjects();
        delete m_tree;
        m_tree = nullptr;
    }
    m_quadTree.reset();
    m_extraObjects.clear();
    m_checkpointZones.clear();
    m_shownMissionCheckpoint = nullptr;
    m_objectsByName.clear();
    m_staticObjects.clear();
    m_bodiedObjects.clear();
    for (CPGameObject* object : m_levelObjects) {
        if (object->IsActive())
            object->Deactivate();
        m_released.push_back(object);
    }
    m_levelObjects.clear();
    for (IPParticipant* participant : m_participants) {
        if (participant->IsActive())
            participant->Deactivate();
        if (participant != m_player)
            m_released.push_back(participant);
    }
    m_participants.clear();
    if (m_player && m_player->IsActive())
        m_player->Deactivate();
    for (CPGameObject* object : m_adoptedObjects)
        if (object->IsActive())
            object->Deactivate();

    // Nothing drives or simulates from here on; what was let go goes.
    if (IPComputerDrivers* drivers = GetComputerDrivers()) {
        drivers->Clear();
        drivers->Stop();
    }
    if (CPPhysics* physics = GetPhysics())
        physics->Stop();
    DeleteReleased();

    delete m_recordCarModel;
    m_recordCarModel = nullptr;
    delete m_miniMap;
    m_miniMap = nullptr;
    if (m_updateTask) {
        m_updateTask->Stop();
        AddPendingDelete(m_updateTask);
        m_updateTask = nullptr;
    }
    m_grid.clear();
    m_gridWidth = m_gridHeight = 0;
    m_shotsBlocked = 1;
    m_cameraTarget = nullptr;
    delete m_player;
    m_player = nullptr;

    // Nothing of the race keeps playing.
    if (CPParticlesManager* particles = GetParticlesManager())
        particles->StopAll();
    if (CPGameData* gameData = GetGameData())
        gameData->SetLevelStarted(false);
    if (CNAudio* audio = GetAudio())
        audio->StopAndRewindAll();
    if (CPRender* render = GetRender())
        render->ReleaseNamedBuffers();
}

void CPLevel::StartOpponents()
{
    if (IPComputerDrivers* drivers = GetComputerDrivers())
        drivers->SetEnabled(drivers->GetDriversInUse() != 0);
    m_startFlag = 1;
    for (size_t i = kFirstHeldParticipant; i < m_participants.size(); ++i) {
        IPParticipant* participant = m_participants[i];
        participant->SetPickable(1);
        participant->SetVisible(1);
        const VECTOR3 back(participant->GetPosition().x, participant->GetPosition().y, kReturnHeight);
        if (auto* data = dynamic_cast<CPPhysicData*>(participant->GetPhysicsData()))
            if (RigidBody* body = data->GetRigidBody()) {
                body->SetForceAtPoint(VECTOR3(0, 0, 0), back);
                body->SetTorque(VECTOR3(0, 0, 0));
                body->SetAngularMomentum(VECTOR3(0, 0, 0));
                body->SetLinearVelocity(VECTOR3(0, 0, 0));
            }
        // Moves the object, its linked objects and its body.
        participant->SetPosition(back);
        participant->UpdateTransform();
        if (auto* data = dynamic_cast<CPPhysicData*>(participant->GetPhysicsData()))
            if (RigidBody* body = data->GetRigidBody())
                body->Wake();
    }
}
