#include "physics/engine/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Counts above this cannot be meant; they would only exhaust memory.
constexpr int32_t kMaxPoolCount = 1 << 20;

bool SaneSizes(const PhysicsSizeInfo& s)
{
    const int32_t counts[] = {s.rigidBodiesCount, s.animatedBodiesCount, s.rigidParticleCount,
                              s.constraintSetsCount, s.overlapPairsCount, s.geometriesCount,
                              s.jointsCount, s.groupsCount, s.sensorsCount};
    for (int32_t c : counts)
        if (c > kMaxPoolCount)
            return false;
    // The pair table is quadratic in the body count.
    const int64_t n = int64_t(std::max(0, s.rigidBodiesCount)) + std::max(0, s.animatedBodiesCount);
    return n <= 16384 && int64_t(std::max(0, s.rigidParticleCount)) <= 16384;
}

template <class F>
void ForEach(PhysicsBodyList& list, F f)
{
    for (PhysicsBody* b = list.first; b;)
    {
        PhysicsBody* next = b->listNext;
        f(b);
        b = next;
    }
}
}  // namespace

// ---------------------------------------------------------------------------

void PhysicsBodyList::PushBack(PhysicsBody* body)
{
    body->listNext = nullptr;
    body->listPrev = last;
    if (last)
        last->listNext = body;
    else
        first = body;
    last = body;
    ++count;
}

void PhysicsBodyList::Remove(PhysicsBody* body)
{
    if (body->listPrev)
        body->listPrev->listNext = body->listNext;
    else if (first == body)
        first = body->listNext;
    else
        return;  // not on this list
    if (body->listNext)
        body->listNext->listPrev = body->listPrev;
    else
        last = body->listPrev;
    body->listNext = body->listPrev = nullptr;
    --count;
}

// ---------------------------------------------------------------------------

PhysicsWorld* CreatePhysicsWorld(const PhysicsSizeInfo* sizeInfo, PhysicsAllocator* allocator,
                                 const PhysicsWorldParams* params)
{
    void* memory = allocator ? allocator->Allocate(sizeof(PhysicsWorld), 0)
                             : ::operator new(sizeof(PhysicsWorld), std::nothrow);
    if (!memory)
        return nullptr;
    PhysicsWorld* world = new (memory) PhysicsWorld();
    world->m_ownsRecordMemory = allocator != nullptr;
    if (sizeInfo)
        world->m_sizeInfo = *sizeInfo;
    world->m_allocator = allocator ? allocator : &world->m_heapAllocator;
    world->SetGravity(params ? params->gravity : VECTOR3());
    if (!world->Build())
    {
        // A half-built world would fail later; give everything back instead.
        DestroyPhysicsWorld(world);
        return nullptr;
    }
    return world;
}

void DestroyPhysicsWorld(PhysicsWorld* world)
{
    if (!world)
        return;
    PhysicsStageHooks& hooks = world->m_hooks;
    for (int32_t slot = 0; slot < PHYSICS_STAGE_SLOT_COUNT; ++slot)
        if (auto release = hooks.releaseState[slot])
        {
            hooks.releaseState[slot] = nullptr;
            release(*world, hooks.state[slot]);
            hooks.state[slot] = nullptr;
        }
    world->ReleaseAll();
    PhysicsAllocator* const allocator = world->m_allocator;
    const bool fromAllocator = world->m_ownsRecordMemory;
    world->~PhysicsWorld();
    if (fromAllocator)
        allocator->Free(world);
    else
        ::operator delete(world);
}

PhysicsWorld::~PhysicsWorld() { ReleaseAll(); }

void PhysicsWorld::PoolReport(void* world, const char* message)
{
    static_cast<PhysicsWorld*>(world)->ReportMessage(message);
}

bool PhysicsWorld::Build()
{
    if (!SaneSizes(m_sizeInfo))
    {
        ReportMessage(kAllocFailedMessage);
        return false;
    }
    const PoolReporter reporter{&PoolReport, this};
    const PhysicsSizeInfo& s = m_sizeInfo;
    if (!m_rigidBodies.Init(m_allocator, s.rigidBodiesCount, kNoRigidBodiesMessage, reporter) ||
        !m_animatedBodies.Init(m_allocator, s.animatedBodiesCount) ||
        !m_particles.Init(m_allocator, s.rigidParticleCount, kNoRigidParticlesMessage, reporter) ||
        !m_broadPhase.Init(this, 7))
    {
        ReportMessage(kAllocFailedMessage);
        return false;
    }
    m_frameCounter = 0;
    m_subStepCounter = 0;

    const int32_t perBody = std::max(0, s.rigidBodiesCount) + std::max(0, s.rigidParticleCount);
    const bool ok =
        m_staticLeaves.Init(m_allocator, 100, 100) && m_staticIndices.Init(m_allocator, 200, 200) &&
        m_joints.Init(m_allocator, s.jointsCount) && m_groupRecords.Init(m_allocator, s.groupsCount) &&
        m_bodyRecordsA.Init(m_allocator, perBody) && m_bodyRecordsB.Init(m_allocator, perBody + 100) &&
        m_controllers.Init(m_allocator, s.constraintSetsCount, kNoControllersMessage, reporter) &&
        m_sensors.Init(m_allocator, s.sensorsCount, kNoSensorsMessage, reporter) &&
        m_geometries.Init(m_allocator, s.geometriesCount, kNoGeometriesMessage, reporter) &&
        m_contactList.Init(m_allocator, 1000, 100) && m_groupArray.Init(m_allocator, 1000, 100) &&
        m_linkedStacks.Init(m_allocator, 1000, 100) && m_jointRows.Init(m_allocator, 100, 100) &&
        m_contactRows.Init(m_allocator, 100, 100);
    if (!ok)
    {
        ReportMessage(kAllocFailedMessage);
        return false;
    }
    m_contactCallback = nullptr;
    m_errorHook = nullptr;
    m_errorLevel = 0;
    m_triangleQuery = nullptr;
    m_profiler.Calibrate();
    return true;
}

void PhysicsWorld::ReleaseAll()
{
    // The records go with their pools; nothing outside the pools points into them.
    m_enabledRigid = m_disabledRigid = PhysicsBodyList();
    m_enabledAnimated = m_disabledAnimated = PhysicsBodyList();
    m_enabledParticles = m_disabledParticles = PhysicsBodyList();
    m_broadPhase.Release();
    m_rigidBodies.Release();
    m_animatedBodies.Release();
    m_particles.Release();
    m_controllers.Release();
    m_geometries.Release();
    m_joints.Release();
    m_groupRecords.Release();
    m_sensors.Release();
    m_bodyRecordsA.Release();
    m_bodyRecordsB.Release();
    m_contactList.Release();
    m_jointRows.Release();
    m_contactRows.Release();
    m_groupArray.Release();
    m_linkedStacks.Release();
    m_staticLeaves.Release();
    m_staticIndices.Release();
}

// --- bodies -----------------------------------------------------------------

RigidBody* PhysicsWorld::CreateRigidKind(Pool<RigidBody>& pool, PhysicsBodyList& list, int32_t indexBase,
                                         bool particle)
{
    RigidBody* body = pool.Take();
    if (!body)
        return nullptr;
    body->world = this;
    body->index = indexBase + pool.IndexOf(body);
    body->particle = particle ? 1 : 0;
    body->root.Reset();
    body->root.next = nullptr;
    body->root.listCount = 0;
    body->RebuildRotation();
    body->SetMass(1.0f);  // also the first sub-step's weight
    body->ResetWindow();
    body->UpdateWorldBounds();
    list.PushBack(body);
    return body;
}

RigidBody* PhysicsWorld::CreateRigidBody() { return CreateRigidKind(m_rigidBodies, m_enabledRigid, 0, false); }

RigidBody* PhysicsWorld::CreateRigidParticle()
{
    const int32_t base = std::max(0, m_sizeInfo.rigidBodiesCount) + std::max(0, m_sizeInfo.animatedBodiesCount);
    return CreateRigidKind(m_particles, m_enabledParticles, base, true);
}

AnimatedBody* PhysicsWorld::CreateAnimatedBody()
{
    AnimatedBody* body = m_animatedBodies.Take();
    if (!body)
        return nullptr;
    body->world = this;
    body->index = std::max(0, m_sizeInfo.rigidBodiesCount) + m_animatedBodies.IndexOf(body);
    body->root.Reset();
    body->root.next = nullptr;
    body->root.listCount = 0;
    body->UpdateWorldBounds();
    m_enabledAnimated.PushBack(body);
    return body;
}

bool PhysicsWorld::IsLiveBody(const PhysicsBody* body) const
{
    return m_rigidBodies.IsInUse(body) || m_particles.IsInUse(body) || m_animatedBodies.IsInUse(body);
}

void PhysicsWorld::ReleaseBodyParts(PhysicsBody* body)
{
    if (body->broadPhaseNode)
        m_broadPhase.RemoveBody(body);
    ReleaseStacking(body);
    Geometry* g = body->root.next;
    for (int32_t i = 0; g && i < body->root.listCount; ++i)
    {
        Geometry* next = g->next;
        m_geometries.Give(g);
        g = next;
    }
    body->root.next = nullptr;
    body->root.listCount = 0;
    body->geometryCursor = nullptr;
    for (Sensor* s = body->sensors; s;)
    {
        Sensor* next = s->next;
        m_sensors.Give(s);
        s = next;
    }
    body->sensors = nullptr;
    if (RigidBody* rigid = body->AsRigid())
    {
        for (ControllerNode* node = rigid->controllers; node;)
        {
            ControllerNode* next = node->next;
            m_controllers.Give(node);
            node = next;
        }
        rigid->controllers = nullptr;
    }
}

void PhysicsWorld::FreeBody(PhysicsBody* body)
{
    // Check the pointer before touching the record: a foreign pointer or a
    // second free is reported and changes nothing.
    if (m_animatedBodies.Owns(body))
    {
        if (!m_animatedBodies.IsInUse(body))
        {
            ReportMessage(kInvalidAnimatedMessage);
            return;
        }
    }
    else if (m_particles.Owns(body))
    {
        if (!m_particles.IsInUse(body))
        {
            ReportMessage(kInvalidParticleMessage);
            return;
        }
    }
    else if (!m_rigidBodies.IsInUse(body))
    {
        ReportMessage(kInvalidRigidBodyMessage);
        return;
    }

    m_broadPhase.Forget(body);
    ReleaseBodyParts(body);
    if (body->IsAnimated())
    {
        (body->enabled ? m_enabledAnimated : m_disabledAnimated).Remove(body);
        m_animatedBodies.Give(static_cast<AnimatedBody*>(body));
    }
    else if (body->IsParticle())
    {
        (body->enabled ? m_enabledParticles : m_disabledParticles).Remove(body);
        m_particles.Give(static_cast<RigidBody*>(body));
    }
    else
    {
        (body->enabled ? m_enabledRigid : m_disabledRigid).Remove(body);
        m_rigidBodies.Give(static_cast<RigidBody*>(body));
    }
}

void PhysicsWorld::MoveToList(PhysicsBody* body, bool enabled)
{
    PhysicsBodyList* on;
    PhysicsBodyList* off;
    if (body->IsAnimated())
    {
        on = &m_enabledAnimated;
        off = &m_disabledAnimated;
    }
    else if (body->IsParticle())
    {
        on = &m_enabledParticles;
        off = &m_disabledParticles;
    }
    else
    {
        on = &m_enabledRigid;
        off = &m_disabledRigid;
    }
    if (enabled)
    {
        off->Remove(body);
        on->PushBack(body);
    }
    else
    {
        on->Remove(body);
        off->PushBack(body);
    }
}

void PhysicsWorld::ReleaseStacking(PhysicsBody* body)
{
    if (m_hooks.releaseStacking)
        m_hooks.releaseStacking(*body);
}

// --- materials, callbacks, messages --------------------------------------

bool PhysicsWorld::SetMaterial(int32_t index, float friction, float restitution)
{
    if (index < 0 || index >= kPhysicsMaterialCount)
        return false;
    m_materials[index].friction = friction;
    m_materials[index].restitution = restitution;
    m_materials[index].third = 0.0f;
    return true;
}

bool PhysicsWorld::GetMaterial(int32_t index, float* friction, float* restitution, float* third) const
{
    if (index < 0 || index >= kPhysicsMaterialCount)
        return false;
    if (friction)
        *friction = m_materials[index].friction;
    if (restitution)
        *restitution = m_materials[index].restitution;
    if (third)
        *third = m_materials[index].third;
    return true;
}

PhysicsContactCallback PhysicsWorld::SetContactCallback(PhysicsContactCallback callback)
{
    PhysicsContactCallback previous = m_contactCallback;
    m_contactCallback = callback;
    return previous;
}

void PhysicsWorld::ReportError(int32_t level)
{
    if (m_errorHook && m_errorLevel >= level)
        m_errorHook(m_errorBuffer);
}

void PhysicsWorld::ReportMessage(const char* message)
{
    std::strncpy(m_errorBuffer, message ? message : "", kErrorBufferSize - 1);
    m_errorBuffer[kErrorBufferSize - 1] = '\0';
    ReportError(1);
}

void PhysicsWorld::SetGravity(const VECTOR3& gravity)
{
    m_gravity = gravity;
    const float sq = gravity.x * gravity.x + gravity.y * gravity.y + gravity.z * gravity.z;
    const float magnitude = std::sqrt(sq);
    m_gravityMagnitude = std::isfinite(magnitude) ? magnitude : 0.0f;
    m_gravityDirection = (sq >= 1e-6f && std::isfinite(magnitude)) ? gravity / magnitude : VECTOR3();
}

// --- stepping ---------------------------------------------------------------

void PhysicsWorld::Step(float time, int32_t subSteps, PhysicsStatistics* statistics)
{
    // A zero, negative or non-finite time, or no sub-steps, would give an
    // infinite or NaN sub-step and poison every body.
    if (!std::isfinite(time) || time <= 0.0f || subSteps <= 0)
        return;
    const float h = time / float(subSteps);
    if (!(h > 0.0f) || !std::isfinite(1.0f / h))
        return;

    m_statistics = statistics;
    m_subStepTime = h;
    m_inverseSubStepTime = 1.0f / h;
    if (statistics)
    {
        for (float& v : statistics->values)
            v = 0.0f;
        m_profiler.ResetAccumulators();
    }

    for (int32_t i = 0; i < subSteps; ++i)
        SubStep();

    ClearMovedFlags();

    if (statistics)
    {
        const float s = m_profiler.Sum();
        for (int32_t slot = 0; slot < PROFILE_SLOT_COUNT && slot + 1 < 10; ++slot)
            statistics->values[slot + 1] = m_profiler.GetAccumulator(slot);
        if (statistics->mode == 1)
            statistics->values[0] = s;
        else if (s < 100.0f)
        {
            ++statistics->sampleCount;
            statistics->total += s;
            statistics->values[0] = statistics->total / float(statistics->sampleCount);
        }
    }
    ++m_frameCounter;
    m_statistics = nullptr;
}

void PhysicsWorld::ClearMovedFlags()
{
    ForEach(m_enabledAnimated, [](PhysicsBody* b) { static_cast<AnimatedBody*>(b)->moved = 0; });
}

void PhysicsWorld::SubStep()
{
    const bool profile = m_statistics != nullptr;
    auto lap = [&](int32_t slot) {
        if (profile)
            m_profiler.LapInto(slot);
    };
    if (profile)
        m_profiler.Start();
    ++m_subStepCounter;
    restingCount = 0;

    // 1. Sensor hits are per sub-step.
    auto clearSensors = [](PhysicsBody* b) {
        for (Sensor* s = b->sensors; s; s = s->next)
            s->ClearHit();
    };
    ForEach(m_enabledAnimated, clearSensors);
    ForEach(m_enabledParticles, clearSensors);
    ForEach(m_enabledRigid, clearSensors);

    // 2. World bounds from the current poses.
    ForEach(m_enabledRigid, [](PhysicsBody* b) { b->RefreshWorldBounds(); });
    ForEach(m_enabledParticles, [](PhysicsBody* b) { b->RefreshWorldBounds(); });
    ForEach(m_enabledAnimated, [](PhysicsBody* b) {
        if (static_cast<AnimatedBody*>(b)->moved)
            b->UpdateWorldBounds();
    });

    // 3. Broad phase.
    m_broadPhase.Update();
    lap(PROFILE_BROAD_PHASE);

    // 4. Contacts of the overlapping body pairs (narrow phase).
    if (m_hooks.collideBodies)
        m_hooks.collideBodies(*this);
    lap(PROFILE_BODY_CONTACTS);

    // 5. Awake bodies against the static triangles (narrow phase).
    if (m_hooks.collideStatic)
        m_hooks.collideStatic(*this);
    lap(PROFILE_STATIC_CONTACTS);

    // 6. Constraint accumulators start empty.
    auto clearConstraint = [](PhysicsBody* b) {
        RigidBody* r = static_cast<RigidBody*>(b);
        r->constraintForce = VECTOR3();
        r->constraintTorque = VECTOR3();
    };
    ForEach(m_enabledRigid, clearConstraint);
    ForEach(m_enabledParticles, clearConstraint);

    // 7. Joint damping (joints).
    if (m_hooks.applyJointDamping)
        m_hooks.applyJointDamping(*this);

    // 8. Forces into velocities.
    const float h = m_subStepTime;
    auto integrateForces = [h](PhysicsBody* b) { static_cast<RigidBody*>(b)->IntegrateForces(h); };
    ForEach(m_enabledRigid, integrateForces);
    ForEach(m_enabledParticles, integrateForces);
    lap(PROFILE_FORCES);

    // 9. Solver stages (joints, stacking).
    if (m_hooks.resetStackGroupMarks)
        m_hooks.resetStackGroupMarks(*this);
    if (m_hooks.solveJointGroups)
        m_hooks.solveJointGroups(*this);
    if (m_hooks.maintainStackGroups)
        m_hooks.maintainStackGroups(*this);
    if (m_hooks.solveStacks)
        m_hooks.solveStacks(*this);
    lap(PROFILE_SOLVER);

    // 10. Velocities into poses; the rest test may put a body to rest first.
    auto integratePosition = [this, h](PhysicsBody* b) {
        RigidBody* r = static_cast<RigidBody*>(b);
        r->integrated = 1;
        if (r->restState == kRestResting)
            return;
        if (!r->island && m_hooks.restTest)
            m_hooks.restTest(*r);
        if (r->restState != kRestResting)
            r->IntegratePosition(h);
    };
    ForEach(m_enabledRigid, integratePosition);
    ForEach(m_enabledParticles, integratePosition);
    lap(PROFILE_INTEGRATION);

    // 11. Joint controllers (joints).
    if (m_hooks.runJointControllers)
        m_hooks.runJointControllers(*this);
    lap(PROFILE_JOINT_CONTROLLERS);
}
