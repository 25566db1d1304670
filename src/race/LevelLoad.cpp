// Loading a level: the ".lvl" file read whole and checked first, then the
// camera, the light, the objects by the rules of their names, the splines,
// the scene, terrain and road models, the physics world, the opponents and
// the player, and the spatial structures.
#include "race/Level.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "core/FileReader.h"
#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "physics/Physics.h"
#include "race/Camera.h"
#include "race/ComputerDrivers.h"
#include "race/GameData.h"
#include "race/LevelBranch.h"
#include "race/LevelFileReader.h"
#include "race/LevelObjectNames.h"
#include "race/MiniMap.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderNode.h"
#include "scene/AnimationRequest.h"
#include "scene/LevelShadow.h"
#include "scene/PhysicsData.h"
#include "scene/QuadTree.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"

namespace
{

// Model flags (pass key bases) of the library.
constexpr int32_t kSceneFlags = 0;
constexpr int32_t kTerrainFlags = 17;
constexpr int32_t kRoadFlags = 19;
constexpr int32_t kObjectFlags = 20;

constexpr float kOpponentLift = 2.0f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kTerrainHeight = -0.6f;

const char* const kLevelFolder = "Data\\Levels\\";
const char* const kMeshFolder = "Data\\Meshes\\";

// The file of a model exists (loose or in an archive).
bool ModelExists(const std::string& file)
{
    CPFileReader reader(kMeshFolder + file);
    return SUCCEEDED(reader.Load());
}

CPGameObject* LoadModel(const std::string& file, int32_t flags)
{
    CPRenderObjectManager* library = GetRenderObjectManager();
    return library ? library->LoadRenderObject(file, flags) : nullptr;
}

QUATERNION Conjugate(const QUATERNION& q) { return QUATERNION(-q.x, -q.y, -q.z, q.w); }

// A float attribute of an element into a field; a missing element or
// attribute leaves the field.
void ReadAttribute(const TiXmlElement* element, const char* name, float& field)
{
    double value = 0.0;
    if (element && element->QueryDoubleAttribute(name, &value) == TIXML_SUCCESS && std::isfinite(value) &&
        std::fabs(value) < 1.0e30)
        field = float(value);
}

void ReadIntegerAttribute(const TiXmlElement* element, const char* name, int32_t& field)
{
    float value = float(field);
    ReadAttribute(element, name, value);
    if (std::fabs(value) < 2.0e9f)
        field = int32_t(value);
}

// Drawables have no hidden state of their own here: the object shows them.
void ShowRenderNode(CPGameObject* object) { object->SetVisible(1); }

void HideChild(CPGameObject* root, const char* name)
{
    if (CPGameObject* child = root->FindChild(name))
        child->SetVisible(0);
}

} // namespace

bool CPLevel::Refuse(const std::string& path, const std::string& why)
{
    GetMessageLog()->Print(0, "Level \"%s\" is not loaded: %s\n", path.c_str(), why.c_str());
    return false;
}

bool CPLevel::Load(const std::string& name, bool singleRace, bool timeAttack)
{
    const std::string path = kLevelFolder + name + ".lvl";
    if (m_state != State::Empty)
        return Refuse(path, "this level is loaded already");
    if (!IsAcceptableLevelName(name))
        return Refuse(path, "the name must not leave the folder \"Data\\Levels\"");
    CPFileReader file(path);
    if (FAILED(file.Load())) {
        m_singleRace = singleRace ? 1 : 0;
        m_timeAttack = timeAttack ? 1 : 0;
        return Refuse(path, "the file cannot be read");
    }
    return Load(name, file, singleRace, timeAttack);
}

bool CPLevel::Load(const std::string& name, CPFileReader& file, bool singleRace, bool timeAttack)
{
    const std::string path = kLevelFolder + name + ".lvl";
    if (m_state != State::Empty)
        return Refuse(path, "this level is loaded already");
    if (!IsAcceptableLevelName(name))
        return Refuse(path, "the name must not leave the folder \"Data\\Levels\"");

    // Clocks, flags, drivers, level number, record car, sky.
    m_levelClock = 0.0f;
    m_replaySampleTime = 0.0f;
    m_replaySampleIndex = 0;
    m_singleRace = singleRace ? 1 : 0;
    m_timeAttack = timeAttack ? 1 : 0;
    m_levelName = name;
    CPGameData* gameData = GetGameData();
    m_transportCount = gameData ? std::max(gameData->GetTransportCount(), 0) : 0;
    if (IPComputerDrivers* drivers = GetComputerDrivers()) {
        drivers->SetDriversInUse(m_transportCount);
        // The switch gates the spare drivers only: without traffic they rest.
        drivers->SetEnabled(m_transportCount != 0);
        drivers->Clear();
        drivers->CreateDrivers(m_transportCount);
    }
    SeedRandFromClock(GetTimerMilliseconds());
    m_levelNumber = LevelNumberFromName(name);
    if (m_timeAttack && gameData)
        if (const LevelRecord* record = gameData->GetLevelRecord(m_levelNumber - 1))
            if (!record->ghostCar.empty())
                m_recordCarModel = LoadModel(record->ghostCar + "_.rdf", kObjectFlags);
    if (CPRender* render = GetRender())
        render->LoadSkyscape(m_levelNumber);
    m_rolling = rolling != 0 ? 1 : 0;
    SeedRandFromClock(GetTimerMilliseconds());
    m_levelFailedSent = 0;

    // The whole file, checked before anything is built from it.
    LevelFile records;
    int32_t splineCount = 0;
    std::string reason;
    if (!ReadLevelRecords(file, records, splineCount, reason))
        return Refuse(path, reason);
    std::vector<SplineRecord> splines;
    for (int32_t i = 0; i < splineCount; ++i) {
        SplineRecord record;
        if (!ReadSplineRecord(file, record))
            return Refuse(path, "spline " + std::to_string(i) + " runs past its end");
        splines.push_back(std::move(record));
    }
    if (!GetParticipantFactory())
        return Refuse(path, "no participants can be made (no participant factory is installed)");

    // Camera, light, minimap, shadow.
    m_enemySources.clear();
    if (CPRenderObjectManager* library = GetRenderObjectManager())
        library->SetMeshVertexColour(0xFFFFFFFFu);
    m_camera = new CPCamera();
    m_camera->SetDistance(7.0f);
    m_light = GfxLight();
    m_light.Type = GFXLIGHT_DIRECTIONAL;
    m_light.Range = 10000.0f;
    m_levelWidth = m_levelDepth = LevelSizeForNumber(m_levelNumber);
    m_miniMap = new CPMiniMap();
    m_miniMap->Init(m_levelNumber, m_levelWidth, m_levelDepth);
    m_light.Direction = VECTOR3(0.0f, 0.0f, -1.0f);
    const float white = 0.99609375f;
    m_light.Diffuse = COLORVALUE(white, white, white, 0.0f);
    m_light.Specular = COLORVALUE(white, white, white, 0.0f);
    if (CPRender* render = GetRender()) {
        render->SetAmbientLight(0xff7f7f7fu, 0.5f, 0.5f, 0.5f);
        render->SetDefaultRenderStates();
    }
    SetLevelShadowLight(m_light.Direction);

    // The objects by the rules of their names.
    m_playerStartPosition = VECTOR3(100.0f, 100.0f, 1.0f);
    m_playerStartRotation = QUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    m_gridWidth = int32_t(m_levelWidth * 0.1f);
    m_gridHeight = int32_t(m_levelDepth * 0.1f);
    m_grid.assign(size_t(m_gridWidth) * size_t(m_gridHeight), {});
    m_objectsByName.reserve(100);
    std::vector<LevelObject> opponentStarts;
    std::unordered_set<std::string> missing;
    for (const LevelObject& record : records.objects) {
        if (!IsFiniteLevelObject(record)) {
            GetMessageLog()->Print(0, "Level \"%s\": the object \"%s\" has a number that is not finite; it is "
                                      "skipped\n", path.c_str(), record.name.c_str());
            continue;
        }
        const LevelObjectName role = ClassifyLevelObject(record.name, m_singleRace != 0, m_timeAttack != 0);
        switch (role.role) {
        case LevelObjectRole::Player:
            m_playerStartPosition = record.position;
            m_playerStartRotation = record.rotation;
            break;
        case LevelObjectRole::Opponent:
            if (opponentStarts.size() < kMaxOpponents)
                opponentStarts.push_back(record);
            else
                GetMessageLog()->Print(0, "Level \"%s\": \"%s\" would be opponent %zu; a race holds %zu, it is "
                                          "skipped\n", path.c_str(), record.name.c_str(), opponentStarts.size() + 1,
                                       kMaxOpponents);
            break;
        case LevelObjectRole::MissionCheckpoint:
            LoadLevelObject(role.name, record.position, record.rotation);
            break;
        case LevelObjectRole::EnemySource:
            m_enemySources[role.name] = record.position;
            break;
        case LevelObjectRole::LeftStartPost:
            m_leftStartPost = record.position;
            break;
        case LevelObjectRole::RightStartPost:
            m_rightStartPost = record.position;
            break;
        case LevelObjectRole::Model: {
            const std::string model = role.name + ".rdf";
            if (missing.count(model))
                break;
            if (!ModelExists(model)) {
                missing.insert(model);
                GetMessageLog()->Print(0, "Level \"%s\": the model \"%s%s\" is missing; its objects are left out\n",
                                       path.c_str(), kMeshFolder, model.c_str());
                break;
            }
            LoadModelObject(model, record, role.zone, role.allowance);
            break;
        }
        case LevelObjectRole::Skipped:
            break;
        }
    }
    m_checkpointTimeLeft = 0.0f;
    m_lastZone = -1;
    m_zonesPassed = 0;

    // The splines; only the three the race uses are kept.
    for (const SplineRecord& record : splines) {
        CPSpline** slot = record.name == "c_path" ? &m_centrePath
                          : record.name == "left" ? &m_leftEdge
                          : record.name == "right" ? &m_rightEdge
                                                   : nullptr;
        if (!slot)
            continue;
        auto* spline = new CPSpline();
        if (!spline->Build(record, path)) {
            delete spline;
            continue;
        }
        delete *slot; // a later spline of a name wins
        *slot = spline;
    }
    if (!m_centrePath)
        GetMessageLog()->Print(0, "Level \"%s\" has no centre path \"c_path\"; no laps are counted on it\n",
                               path.c_str());

    // Scene, tree, terrain, road.
    if (ModelExists(name + ".rdf"))
        m_scene = LoadModel(name + ".rdf", kSceneFlags);
    else
        GetMessageLog()->Print(0, "Level \"%s\": the scene model \"%s%s.rdf\" is missing\n", path.c_str(),
                               kMeshFolder, name.c_str());
    if (quadlevels != 0)
        m_quadTree = std::make_unique<CPQuadTree>();
    else
        m_tree = new CPLevelBranch();
    // The grid stays empty: nothing of the level is in the tree yet.
    if (plane != 0.0f)
        LoadTerrain();
    LoadRoadPhysics();

    // The world, then the level objects that have a body.
    CPPhysics* physics = GetPhysics();
    if (physics)
        physics->CreateWorld(VECTOR3(0, 0, 0), VECTOR3(100, 100, 100), 500, 500, 500);
    if (physics)
        for (CPGameObject* object : m_bodiedObjects) {
            physics->AddObject(object, 1, CPPhysics::kRoadMaterial);
            physics->ActivateObject(object);
        }

    // The participants.
    SetPlayerCarName(gameData ? gameData->GetPlayerName() : std::string());
    CreateOpponents(opponentStarts);
    CreatePlayer();

    // The race begins at round 1.
    m_cameraTarget = m_player;
    if (gameData) {
        m_player->SetFlags(gameData->GetPlayerType());
        gameData->StoreRoundTime(0.0f);
        gameData->SetCurrentRound(1);
    }
    m_pathHints = {m_centrePath ? m_centrePath->GetFirstLine() : nullptr,
                   m_leftEdge ? m_leftEdge->GetFirstLine() : nullptr,
                   m_rightEdge ? m_rightEdge->GetFirstLine() : nullptr};
    m_startLineDirection = m_leftStartPost - m_rightStartPost;
    m_startLineCentre = (m_leftStartPost + m_rightStartPost) * 0.5f;

    // The renderer's state, the splines on the ground, the structures.
    if (CPRender* render = GetRender()) {
        render->SetMotionBlur(0, 0.0f);
        render->SetMotionBlurAlpha(255);
    }
    if (physics)
        for (CPSpline* spline : {m_centrePath, m_leftEdge, m_rightEdge})
            if (spline)
                spline->SetGroundHeights(*physics);
    BuildStaticStructure();

    // The player follows the centre path; the last driver may drive it later.
    m_player->FollowCentrePath(m_pathHints[0]);
    if (IPComputerDrivers* drivers = GetComputerDrivers()) {
        drivers->SetRoute(kPlayerDriver, 0, m_pathHints[0]);
        drivers->SetRoute(kPlayerDriver, 2, m_pathHints[1]);
        drivers->SetRoute(kPlayerDriver, 1, m_pathHints[2]);
    }
    m_state = State::Loaded;
    return true;
}

void CPLevel::LoadModelObject(const std::string& model, const LevelObject& record, bool zone, float allowance)
{
    CPGameObject* object = LoadModel(model, kObjectFlags);
    if (!object)
        return;
    object->SetShadowCaster(0);
    const bool bodied = object->GetPhysicsData() != nullptr;
    if (!bodied) {
        // A unit scale changes nothing; only a real one is baked.
        if (record.scale.x != 1.0f || record.scale.y != 1.0f || record.scale.z != 1.0f) {
            MATRIX scaling;
            MatrixScaling(&scaling, record.scale.x, record.scale.y, record.scale.z);
            object->BakeVertices(scaling);
        }
        object->SetPosition(record.position);
        object->SetOrientation(Conjugate(record.rotation));
        object->MarkDirty();
        object->UpdateTransform();
        object->SetStatic(1);
        for (const CPSmartPtr<CPGameObject>& child : object->GetChildren())
            child->SetStatic(1);
        m_staticObjects.push_back(object);
    } else {
        object->SetPosition(record.position);
        object->SetOrientation(Conjugate(record.rotation));
        object->UpdateTransform();
        object->SetStatic(1);
        if (object->GetKind() == kRenderNodeAnimated) {
            AnimationRequest idle;
            idle.name = "idle";
            idle.startOffset = float(Rand()) / 32768.0f;
            idle.speed = 0.8f + 0.4f * float(Rand()) / 32768.0f;
            object->StartAnimation(idle, false);
        }
        // Bodied objects stay out of the tree: their bodies move them.
        m_bodiedObjects.push_back(object);
    }
    object->Activate(kObjectPriority);
    object->SetPickable(1);
    m_levelObjects.push_back(object);
    m_objectsByName[record.name] = object;
    if (zone)
        m_checkpointZones.push_back({object, allowance});
}

void CPLevel::LoadLevelObject(const std::string& name, const VECTOR3& position, const QUATERNION& rotation)
{
    const MissionCheckpointName parsed = ParseMissionCheckpointName(name);
    CPGameObject* object = LoadModel(parsed.model + ".rdf", kObjectFlags);
    if (!object)
        return;
    object->SetVisible(0);
    object->SetPosition(position);
    object->SetOrientation(Conjugate(rotation));
    object->UpdateTransform();
    m_missionCheckpoints.push_back({parsed.numberText, parsed.number, object});
}

void CPLevel::LoadTerrain()
{
    if (!ModelExists("land.rdf")) {
        GetMessageLog()->Print(0, "Level \"%s\": the terrain model \"%sland.rdf\" is missing\n", m_levelName.c_str(),
                               kMeshFolder);
        return;
    }
    m_terrain = LoadModel("land.rdf", kTerrainFlags);
    if (!m_terrain)
        return;
    auto* mesh = dynamic_cast<CPRenderObject*>(m_terrain->GetRenderNode());
    if (!mesh) {
        mesh = new CPRenderObject(m_terrain);
        m_terrain->SetKind(kRenderNodeMesh);
        m_terrain->SetRenderNode(mesh);
    }
    const float w = m_levelWidth, d = m_levelDepth;
    auto corner = [](float x, float y, float u0, float v0, float u1, float v1) {
        CPVertex v;
        v.x = x, v.y = y, v.z = kTerrainHeight;
        v.nx = 0, v.ny = 0, v.nz = 1;
        v.diffuse = 0xFFFFFFFFu;
        v.specular = 0;
        v.u0 = u0, v.v0 = v0, v.u1 = u1, v.v1 = v1;
        return v;
    };
    mesh->SetMesh({corner(-w / 2, -d / 2, 0, 0, 0, 0), corner(w / 2, -d / 2, 1, 0, 0.2f * w, 0),
                   corner(w / 2, d / 2, 1, 1, 0.2f * w, 0.2f * d), corner(-w / 2, d / 2, 0, 1, 0, 0.2f * d)},
                  {0, 1, 2, 0, 2, 3});
    if (CPMaterialManager* materials = GetMaterialManager())
        mesh->SetMaterial(materials->GetMaterial(
            kTerrainFlags, "terrain2.fx", {m_levelName + "\\color.dds", m_levelName + "\\detail1.dds"}));
    m_terrain->SetPhysicsData(nullptr);
    m_terrain->SetVisible(1);
    m_terrain->ClearScript();
    m_terrain->SetStatic(1);
    m_terrain->MarkDirty();
    m_terrain->UpdateTransform();
    if (CPPhysics* physics = GetPhysics())
        physics->AddTerrainNode(mesh);
}

void CPLevel::LoadRoadPhysics()
{
    char file[32];
    std::snprintf(file, sizeof file, "road_phys%d.rdf", m_levelNumber);
    if (ModelExists(file))
        m_roadPhysics = LoadModel(file, kRoadFlags);
    else
        GetMessageLog()->Print(0, "Level \"%s\": the road model \"%s%s\" is missing; nothing holds the cars up\n",
                               m_levelName.c_str(), kMeshFolder, file);
    if (m_roadPhysics) {
        m_roadPhysics->SetShadowCaster(0);
        if (!m_roadPhysics->GetPhysicsData()) {
            m_roadPhysics->SetPosition(VECTOR3(0, 0, 0));
            m_roadPhysics->SetOrientation(QUATERNION(0, 0, 0, 1));
            m_roadPhysics->UpdateTransform();
            m_roadPhysics->SetVisible(1);
            m_roadPhysics->ClearScript();
            m_roadPhysics->SetStatic(1);
        }
    }
    if (CPPhysics* physics = GetPhysics())
        physics->BuildLevelCollision(m_roadPhysics ? m_roadPhysics->GetRenderNode() : nullptr);
}

IPParticipant* CPLevel::MakeParticipant(const std::string& model, const std::string& carName)
{
    IPParticipant* participant = GetParticipantFactory()->CreateParticipant();
    if (!participant)
        return nullptr;
    // The model's tree is a prototype: the participant copies it and it goes.
    CPGameObject* prototype = LoadModel(model, kObjectFlags);
    participant->CopyFrom(prototype);
    delete prototype;
    participant->SetCarName(carName);
    return participant;
}

void CPLevel::CreateOpponents(const std::vector<LevelObject>& starts)
{
    const std::string prefix = m_singleRace ? m_playerCarName : OpponentModelPrefix(m_levelName);
    CPPhysics* physics = GetPhysics();
    IPComputerDrivers* drivers = GetComputerDrivers();
    for (size_t i = 0; i < starts.size(); ++i) {
        const std::string carName = prefix + std::to_string(i + 1);
        IPParticipant* opponent = MakeParticipant(carName + "_enemy.rdf", carName);
        if (!opponent)
            continue;
        opponent->SetPosition(starts[i].position + VECTOR3(0.0f, 0.0f, kOpponentLift));
        opponent->SetOrientation(starts[i].rotation);
        opponent->UpdateTransform();
        opponent->Activate(kObjectPriority);
        if (physics) {
            physics->ActivateObject(opponent);
            physics->AddObject(opponent, 1, CPPhysics::kCarMaterial);
            physics->CreateCar(opponent, 0);
        }
        ShowRenderNode(opponent);
        opponent->CreateShadow();
        m_participants.push_back(opponent);
        // Opponents give only their driving band; the camera sets are the player's.
        if (const TiXmlElement* camera = opponent->FindDescriptionElement("camera")) {
            int32_t minimum = opponent->GetAIRangeMin(), maximum = opponent->GetAIRangeMax();
            ReadIntegerAttribute(camera, "min", minimum);
            ReadIntegerAttribute(camera, "max", maximum);
            opponent->SetAIRange(minimum, maximum);
        }
        if (drivers) {
            const int32_t index = int32_t(m_participants.size() - 1);
            drivers->SetRoute(index, 0, m_centrePath ? m_centrePath->GetFirstLine() : nullptr);
            drivers->SetRoute(index, 2, m_leftEdge ? m_leftEdge->GetFirstLine() : nullptr);
            drivers->SetRoute(index, 1, m_rightEdge ? m_rightEdge->GetFirstLine() : nullptr);
        }
    }
}

void CPLevel::CreatePlayer()
{
    m_playerCarNameCopy = m_playerCarName;
    const std::string model = m_playerCarName + (m_rolling ? "_enemy.rdf" : ".rdf");
    m_player = MakeParticipant(model, m_playerCarName);
    if (!m_player) {
        // A factory that makes nothing still leaves the level a player.
        m_player = new IPParticipant();
        m_player->SetCarName(m_playerCarName);
    }
    if (m_playerCarName == "uaz")
        HideChild(m_player, "light");
    if (m_playerCarName == "volswagen_toureg") {
        HideChild(m_player, "halo");
        HideChild(m_player, "halo_blend");
    }
    m_player->Activate(kObjectPriority);
    m_player->SetPosition(m_playerStartPosition);
    m_player->SetOrientation(m_playerStartRotation);
    m_player->UpdateTransform();
    ShowRenderNode(m_player);
    if (m_rolling)
        m_participants.push_back(m_player);

    m_camera->SetBasePitch(-1.5707964f);
    ReadPlayerCameraSets(*m_player);
    m_camera->SetYaw(GroundHeading(m_player->GetOrientation()));
    if (CPPhysics* physics = GetPhysics()) {
        physics->ActivateObject(m_player);
        physics->AddObject(m_player, 1, CPPhysics::kCarMaterial);
        physics->CreateCar(m_player, 1);
    }
    SetCameraView(0);
    m_camera->SetDistance(m_currentDistance);
    m_player->CreateShadow();
}

void CPLevel::ReadPlayerCameraSets(const CPGameObject& player)
{
    const char* const elements[3] = {"camera", "camera2", "camera3"};
    for (int set = 0; set < 3; ++set) {
        const TiXmlElement* element = player.FindDescriptionElement(elements[set]);
        if (!element)
            continue;
        CameraSet& values = m_cameraSets[size_t(set)];
        ReadAttribute(element, "distance", values.distance);
        ReadAttribute(element, "height", values.height);
        ReadAttribute(element, "blur", values.blur);
        if (set == 2)
            continue;
        double angle = 0.0;
        if (element->QueryDoubleAttribute("angle", &angle) == TIXML_SUCCESS) {
            ReadAttribute(element, "angle", values.angle);
            m_camera->SetBasePitch(values.angle * kDegreesToRadians);
        }
        ReadAttribute(element, "angle_div", values.angleDivisor);
        ReadAttribute(element, "distance_div", values.distanceDivisor);
        ReadAttribute(element, "fov", values.fieldOfView);
    }
}

void CPLevel::BuildStaticStructure()
{
    if (m_quadTree) {
        const float half = 0.5f * std::max(m_levelWidth, m_levelDepth);
        m_quadTree->SetBounds(VECTOR3(0, 0, 0), VECTOR3(half, half, 100.0f));
        m_quadTree->Build(m_staticObjects, 0);
    } else if (m_tree) {
        m_tree->AddObject(m_staticObjects);
        m_tree->Split(0);
    }
}
