#include "physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "physics/CarHook.h"
#include "physics/ContactRules.h"
#include "physics/PhysicData.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/Solver.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

namespace
{
CPPhysics* g_physics = nullptr;

void ReportEngineMessage(const char* message) { GetMessageLog()->Print(0, "Physics: %s", message); }

CPPhysicData* PhysicDataOf(CPGameObject* object)
{
    return object ? dynamic_cast<CPPhysicData*>(object->GetPhysicsData()) : nullptr;
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A shape the engine can build: sizes above zero, numbers everywhere.
bool IsUsableShape(const PhysicsShapeTemplate& shape)
{
    const QUATERNION& q = shape.orientation;
    if (!Finite(shape.offset) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
        return false;
    auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (shape.kind == kPhysicsShapeBox)
        return positive(shape.size1) && positive(shape.size2) && positive(shape.size3);
    if (shape.kind == kPhysicsShapeCylinder)
        return positive(shape.diameter) && positive(shape.size2);
    // Other kinds are built as the engine's default geometry.
    return true;
}

const char* NameOf(const CPGameObject& object) { return object.GetName().c_str(); }
}

CPPhysics::CPPhysics()
{
    g_physics = this;
    m_scratch.reserve(CPLevelCollision::kQueryCapacity);
}

CPPhysics::~CPPhysics()
{
    ReleaseAll();
    if (g_physics == this)
        g_physics = nullptr;
}

CPPhysics* GetPhysics() { return g_physics; }

// --- the task ---

void CPPhysics::Update()
{
    if (!m_world)
        return;
    float frame = g_DeltaTime;
    if (frame > kLongestFrame)
        frame = kLongestFrame;
    // Simulated time runs at twice the frame clock: 120 steps a second.
    float time = m_accumulator + 2.0f * frame;
    if (!(time > 0.0f))
        return;
    while (time >= kStep) {
        m_world->Step(kStep, 1);
        time -= kStep;
    }
    m_accumulator = time;
    CountDownRemovals();
    SyncObjects();
}

void CPPhysics::Stop()
{
    ReleaseAll();
    IPTask::Stop();
}

void CPPhysics::CountDownRemovals()
{
    size_t kept = 0;
    for (Removal& removal : m_pending) {
        if (--removal.countdown < 0) {
            if (removal.rigidBody)
                m_world->FreeBody(removal.rigidBody);
            else if (removal.animatedBody)
                m_world->FreeBody(removal.animatedBody);
            continue;
        }
        m_pending[kept++] = removal;
    }
    m_pending.resize(kept);
}

void CPPhysics::SyncObjects()
{
    for (CPGameObject* object : m_objects) {
        CPPhysicData* data = PhysicDataOf(object);
        RigidBody* body = data ? data->GetRigidBody() : nullptr;
        // An animated body follows its object, not the other way round; a
        // removed body is gone.
        if (!body)
            continue;
        const QUATERNION orientation = body->GetOrientation();
        const MATRIX& transform = body->GetTransform();
        const VECTOR3 position(transform._41, transform._42, transform._43);
        // The object's setters move its levels of detail, mark it changed
        // and write the pose back to the body, which wakes it.
        object->SetPosition(position);
        object->SetOrientation(orientation);
        object->UpdateTransform();
    }
}

// --- the level ---

bool CPPhysics::CreateWorld(const VECTOR3&, const VECTOR3&, int32_t, int32_t, int32_t) { return CreateWorld(); }

// The level's limits: rigid bodies 500, animated bodies 1000, rigid
// particles 500, controllers 50, overlap pairs 1500, geometries 5000,
// joints 150, groups 150, then three values the engine only stores.
PhysicsSizeInfo CPPhysics::LevelSizes()
{
    PhysicsSizeInfo sizes;
    sizes.rigidBodiesCount = 500;
    sizes.animatedBodiesCount = 1000;
    sizes.rigidParticleCount = 500;
    sizes.constraintSetsCount = 50;
    sizes.overlapPairsCount = 1500;
    sizes.geometriesCount = 5000;
    sizes.jointsCount = 150;
    sizes.groupsCount = 150;
    sizes.reserved8 = 10;
    sizes.sensorsCount = 1000;
    sizes.reserved10 = 200;
    sizes.reserved11 = -1;
    return sizes;
}

bool CPPhysics::CreateWorld() { return CreateWorld(LevelSizes()); }

bool CPPhysics::CreateWorld(const PhysicsSizeInfo& sizes)
{
    DestroyWorld();
    PhysicsWorldParams params;
    params.gravity = VECTOR3(0.0f, 0.0f, -9.8f);
    m_world = CreatePhysicsWorld(&sizes, nullptr, &params);
    if (!m_world) {
        GetMessageLog()->Print(0, "Physics: the level's world could not be made; nothing will move\n");
        return false;
    }
    m_world->SetErrorHook(ReportEngineMessage);
    m_world->SetErrorLevel(1);
    m_narrowPhase = new NarrowPhaseStage(*m_world);
    if (!InstallSolverStages(*m_world, m_narrowPhase)) {
        GetMessageLog()->Print(0, "Physics: the solver of the level's world could not be made; nothing will move\n");
        DestroyWorld();
        return false;
    }
    m_world->SetMaterial(kCarMaterial, friction, restitution);
    m_world->SetMaterial(kRoadMaterial, friction, restitution);
    m_world->SetContactCallback(ApplyContactRules);
    CollisionGroups& groups = m_world->GetCollisionGroups();
    groups.Set(0, kNoCollisionGroup, kCollideContacts | kCollideReport);
    // Below difficulty 2 the bodies of group 0 pass through each other.
    groups.Set(0, 0, cam_speed >= 2 ? kCollideContacts | kCollideReport : 0);
    m_world->SetTriangleQueryCallback(TriangleQuery);
    return true;
}

void CPPhysics::BuildLevelCollision(IPRenderNode* road)
{
    m_level.Clear();
    auto* mesh = dynamic_cast<CPRenderObject*>(road);
    if (!mesh) {
        GetMessageLog()->Print(0, "Physics: the road model has no mesh; the level has no collision\n");
        return;
    }
    MATRIX world;
    MatrixIdentity(&world);
    if (const CPGameObject* owner = mesh->GetOwner())
        world = owner->GetWorldMatrix();
    if (!m_level.Build(mesh->GetSourceVertices(), mesh->GetIndices(), world))
        GetMessageLog()->Print(0, "Physics: the road model spans more than %.0f km; the level has no collision\n",
                               CPLevelCollision::kCellSize * std::sqrt(float(CPLevelCollision::kMaxCells)) / 1000.0f);
    else if (m_level.IsEmpty())
        GetMessageLog()->Print(0, "Physics: the road model has no triangles; the level has no collision\n");
}

void CPPhysics::AddTerrainNode(IPMMObject* node)
{
    if (node)
        m_heldReferences.emplace_back(node);
}

void CPPhysics::AddObject(CPGameObject* object, uint8_t active, int32_t material)
{
    CPPhysicData* data = PhysicDataOf(object);
    if (!data || !m_world || data->HasBody())
        return;
    if (!CreateBody(*data, *object, active, material))
        return;
    m_bodied.insert(data);
    if (PhysicsBody* body = data->GetBody())
        body->SetUserData(object);
}

bool CPPhysics::CreateBody(CPPhysicData& data, CPGameObject& object, uint8_t active, int32_t material)
{
    const float mass = data.GetBodyTemplate().mass;
    if (!std::isfinite(mass))
        GetMessageLog()->Print(0, "Physics: \"%s\" has a mass that is not a number; its body does not move\n",
                               NameOf(object));
    size_t usable = 0;
    for (const PhysicsShapeTemplate& shape : data.GetShapes()) {
        if (IsUsableShape(shape))
            ++usable;
        else
            GetMessageLog()->Print(0, "Physics: a collision shape of \"%s\" has no size; it is left out\n",
                                   NameOf(object));
    }
    if (usable == 0) {
        GetMessageLog()->Print(0, "Physics: \"%s\" has no collision shape; it gets no body\n", NameOf(object));
        return false;
    }

    // A negative mass marks a body its object moves; a mass that is no
    // number makes an immovable rigid body (SetupRigidBody).
    PhysicsBody* body = nullptr;
    AnimatedBody* animated = nullptr;
    RigidBody* rigid = nullptr;
    if (mass < 0.0f)
        body = animated = m_world->CreateAnimatedBody();
    else
        body = rigid = data.IsParticle() ? m_world->CreateRigidParticle() : m_world->CreateRigidBody();
    if (!body) {
        GetMessageLog()->Print(0, "Physics: the world has no room for the body of \"%s\"\n", NameOf(object));
        return false;
    }

    for (const PhysicsShapeTemplate& shape : data.GetShapes()) {
        if (!IsUsableShape(shape))
            continue;
        Geometry* geometry = body->CreateGeometry();
        if (!geometry)
            break;  // the pool is empty and has said so
        data.AddGeometry(geometry);
        // Shapes store the raw quaternion and turn by its conjugate.
        const QUATERNION q = UnitQuaternion(shape.orientation);
        const QUATERNION conjugate(-q.x, -q.y, -q.z, q.w);
        MATRIX local;
        MatrixRotationQuaternion(&local, &conjugate);
        local._41 = shape.offset.x;
        local._42 = shape.offset.y;
        local._43 = shape.offset.z;
        local._44 = 1.0f;
        if (shape.kind == kPhysicsShapeBox)
            geometry->SetBox(shape.size1, shape.size3, shape.size2);
        else if (shape.kind == kPhysicsShapeCylinder)
            geometry->SetCylinder(shape.diameter, shape.size2);
        else
            continue;
        geometry->SetLocalTransform(local);
        geometry->SetMaterial(material);
    }
    body->UpdateBounds();

    if (animated) {
        data.AttachAnimatedBody(animated);
        animated->SetPosition(object.GetPosition());
        animated->SetOrientation(UnitQuaternion(object.GetOrientation()));
    } else {
        data.AttachRigidBody(rigid);
        data.SetActive(active != 0);
    }
    return true;
}

void CPPhysics::ActivateObject(CPGameObject* object)
{
    CPPhysicData* data = PhysicDataOf(object);
    if (!data)
        return;
    if (std::find(m_objects.begin(), m_objects.end(), object) == m_objects.end())
        m_objects.push_back(object);
    data->SetActive(true);
}

void CPPhysics::DeactivateObject(CPGameObject* object)
{
    CPPhysicData* data = PhysicDataOf(object);
    if (!data)
        return;
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
    data->SetActive(false);
    if (PhysicsBody* body = data->GetBody())
        body->SetEnabled(0);
}

void CPPhysics::CreateCar(CPGameObject* participant, uint8_t isPlayer)
{
    if (participant && m_world)
        GetCarHook().CreateCar(participant, *m_world, isPlayer);
}

void CPPhysics::DriveCar(CPGameObject* participant, float throttle, float steering)
{
    if (participant)
        GetCarHook().DriveCar(participant, throttle, steering);
}

void CPPhysics::RemoveObject(CPPhysicData* data)
{
    if (!data)
        return;
    const VECTOR3 parking(0.0f, 0.0f, m_parkingHeight);
    Removal removal;
    if (RigidBody* rigid = data->GetRigidBody()) {
        removal.rigidBody = rigid;
        rigid->SetPosition(parking);
        rigid->SetEnabled(0);
        rigid->SetUserData(nullptr);
    } else if (AnimatedBody* animated = data->GetAnimatedBody()) {
        removal.animatedBody = animated;
        animated->SetPosition(parking);
        animated->SetEnabled(0);
        animated->SetUserData(nullptr);
    }
    if (removal.rigidBody || removal.animatedBody) {
        m_pending.push_back(removal);
        data->ForgetBodies();
        m_bodied.erase(data);
    }
    LowerParkingHeight();
}

void CPPhysics::LowerParkingHeight()
{
    // Successive parked bodies lie 500 units apart, far below the level.
    m_parkingHeight -= kParkingSpacing;
    if (m_parkingHeight < kLowestParkingHeight)
        m_parkingHeight = kFirstParkingHeight;
}

void CPPhysics::ForgetData(CPPhysicData* data)
{
    if (CPGameObject* owner = data->GetOwner())
        m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), owner), m_objects.end());
    if (m_bodied.count(data))
        RemoveObject(data);
}

float CPPhysics::GetGroundHeight(const VECTOR3& point) const { return m_level.GetGroundHeight(point); }

void CPPhysics::DestroyWorld()
{
    if (!m_world)
        return;
    // Nothing may point into the pools once they are gone.
    for (CPPhysicData* data : m_bodied) {
        if (CPGameObject* owner = data->GetOwner())
            GetCarHook().ForgetWorld(owner);
        data->ForgetBodies();
    }
    m_bodied.clear();
    m_objects.clear();
    m_pending.clear();
    DestroyPhysicsWorld(m_world);
    m_world = nullptr;
    delete m_narrowPhase;
    m_narrowPhase = nullptr;
}

void CPPhysics::ReleaseAll()
{
    DestroyWorld();
    m_heldReferences.clear();
    m_level.Clear();
}

// --- the world's callbacks ---

void CPPhysics::TriangleQuery(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices,
                              const StaticTriangle** triangles, const float** vertices, int32_t* indexCount,
                              int32_t* triangleCount, PhysicsBody* body)
{
    CPPhysics* physics = g_physics;
    *indices = nullptr;
    *triangles = nullptr;
    *vertices = nullptr;
    *indexCount = 0;
    *triangleCount = 0;
    if (!physics)
        return;
    auto* object = body ? static_cast<CPGameObject*>(body->GetUserData()) : nullptr;
    CPPhysicData* data = PhysicDataOf(object);
    std::vector<int32_t>& out = data ? data->GatherBuffer() : physics->m_scratch;
    // The engine reads what the box touches; the game reads the rest of
    // the list (the shadow decal, whether the car is off the road) for a
    // few bodies, so it is gathered when read.
    bool whole = false;
    const int32_t count = physics->m_level.QueryTouching(boxMin, boxMax, out, whole);
    if (data) {
        if (whole)
            data->SetGatheredCount(count);
        else
            data->SetGatheredTouching(count, boxMin, boxMax);
    }
    *indices = out.data();
    *triangles = physics->m_level.GetTriangles();
    *vertices = physics->m_level.GetVertices();
    *indexCount = count;
    *triangleCount = physics->m_level.GetTriangleCount();
}
