#pragma once
// The rigid-body engine's root object. Everything it simulates lives in
// fixed pools sized by a PhysicsSizeInfo when the world is created; nothing
// is allocated during a step. Pure computation: the only thing it knows of
// the game is the opaque user data on each body.
//
// One sub-step runs these stages in this order:
//   1. clear sensor hits (animated, particle, rigid lists)
//   2. world bounds of rigid bodies and particles, and of moved animated bodies
//   3. broad phase                                     [PROFILE_BROAD_PHASE]
//   4. body-pair contacts       hooks.collideBodies    [PROFILE_BODY_CONTACTS]
//   5. static contacts          hooks.collideStatic    [PROFILE_STATIC_CONTACTS]
//   6. clear constraint force and torque
//   7. joint damping            hooks.applyJointDamping
//   8. force integration (rigid, then particles)       [PROFILE_FORCES]
//      a resting body asks hooks.restingStep whether it stays frozen
//   9. hooks.resetStackGroupMarks, then hooks.solveJointGroups,
//      hooks.maintainStackGroups, hooks.solveStacks    [PROFILE_SOLVER]
//  10. position integration (rigid, then particles)    [PROFILE_INTEGRATION]
//      an awake body in no island runs hooks.restTest first
//  11. joint controllers        hooks.runJointControllers [PROFILE_JOINT_CONTROLLERS]
// The narrow phase, contacts, joints, solver and stacking plug into the
// hooks; a null hook skips its stage.
#include <cstddef>
#include <cstdint>

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/BroadPhase.h"
#include "physics/engine/CollisionGroups.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Controller.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/PhysicsMaterial.h"
#include "physics/engine/PhysicsSizeInfo.h"
#include "physics/engine/Pool.h"
#include "physics/engine/Profiler.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "platform/gfx/math/Math3D.h"

struct ContactReport;
struct StaticTriangle;

// Called with the address of the report; the record is valid only during the call.
using PhysicsContactCallback = void (*)(ContactReport* report);
// Receives the text of each reported engine message.
using PhysicsErrorHook = void (*)(const char* message);
// Candidate static triangles for a body's world box (for a body that moved
// far in its last step, the box also holds the way it came). The arrays stay
// owned by the callback's side and must stay valid until that body is
// tested. Triangles whose bounds miss the box are passed over.
using PhysicsTriangleQueryCallback = void (*)(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices,
                                              const StaticTriangle** triangles, const float** vertices,
                                              int32_t* indexCount, int32_t* triangleCount, PhysicsBody* body);

// The user record given at creation.
struct PhysicsWorldParams
{
    VECTOR3 gravity;
    float reserved = 0.0f;  // stored, not used
};

// Timing of a Step. values[0] is the step time (see Step); values[1..9]
// take the per-stage accumulators of the last Step.
struct PhysicsStatistics
{
    float values[10] = {};
    int32_t mode = 0;  // 1: values[0] is the last step; otherwise the running mean
    int32_t sampleCount = 0;
    float total = 0.0f;
};

// Slots for the state the later stages keep per world.
enum PhysicsStageSlot : int32_t
{
    PHYSICS_STAGE_NARROW_PHASE = 0,
    PHYSICS_STAGE_CONTACTS,
    PHYSICS_STAGE_JOINTS,
    PHYSICS_STAGE_STACKING,
    PHYSICS_STAGE_SLOT_COUNT
};

// Where the stages of the later parts of the engine plug into a sub-step.
struct PhysicsStageHooks
{
    // A stage's own state for this world, found again from its hooks, and
    // how to let go of it: DestroyPhysicsWorld calls every release that is
    // set, while the bodies and pools still exist.
    void* state[PHYSICS_STAGE_SLOT_COUNT] = {};
    void (*releaseState[PHYSICS_STAGE_SLOT_COUNT])(PhysicsWorld& world, void* state) = {};

    void (*collideBodies)(PhysicsWorld& world) = nullptr;
    void (*collideStatic)(PhysicsWorld& world) = nullptr;
    void (*applyJointDamping)(PhysicsWorld& world) = nullptr;
    void (*resetStackGroupMarks)(PhysicsWorld& world) = nullptr;
    void (*solveJointGroups)(PhysicsWorld& world) = nullptr;
    void (*maintainStackGroups)(PhysicsWorld& world) = nullptr;
    void (*solveStacks)(PhysicsWorld& world) = nullptr;
    void (*runJointControllers)(PhysicsWorld& world) = nullptr;
    // An awake rigid body in no island, before its position integration.
    void (*restTest)(RigidBody& body) = nullptr;
    // A resting body that no controller woke: true keeps it frozen this
    // step. Without a hook a resting body stays frozen until something wakes it.
    bool (*restingStep)(RigidBody& body) = nullptr;
    // A body leaves the simulation (freed or disabled): release its support
    // slots, its stack node and island membership, and wake the bodies that
    // rest on it.
    void (*releaseStacking)(PhysicsBody& body) = nullptr;
    // Wakes every rigid member of an island.
    void (*wakeIsland)(Island& island) = nullptr;
};

// A list of bodies of one kind, linked through listNext and listPrev.
struct PhysicsBodyList
{
    PhysicsBody* first = nullptr;
    PhysicsBody* last = nullptr;
    int32_t count = 0;

    void PushBack(PhysicsBody* body);
    void Remove(PhysicsBody* body);
};

// Storage of records that later stages define; sized here so the pools are
// made with the world.
template <size_t Bytes>
struct alignas(16) OpaquePhysicsRecord
{
    unsigned char bytes[Bytes];
};
using JointRecord = OpaquePhysicsRecord<512>;
using GroupRecord = OpaquePhysicsRecord<128>;
using BodyStackRecord = OpaquePhysicsRecord<128>;

class PhysicsWorld
{
public:
    static constexpr const char* kAllocFailedMessage = "Failed to allocate memory.\n";
    static constexpr const char* kNoRigidBodiesMessage = "Run out of RigidBodies. Increase 'rigidBodiesCount'.\n";
    static constexpr const char* kNoRigidParticlesMessage = "Run out of RigidBodies. Increase 'rigidParticleCount'.\n";
    static constexpr const char* kNoGeometriesMessage = "Run out of Geometries. Increase 'geometriesCount'.\n";
    static constexpr const char* kNoSensorsMessage = "Run out of Sensors. Increase 'sensorsCount'.\n";
    static constexpr const char* kNoControllersMessage = "Run out of Controllers. Increase 'constraintSetsCount'.\n";
    static constexpr const char* kInvalidRigidBodyMessage = "Trying to Free invalid RigidBody.\n";
    static constexpr const char* kInvalidParticleMessage = "Trying to Free invalid RigidParticle.\n";
    static constexpr const char* kInvalidAnimatedMessage = "Trying to Free invalid AnimatedBody.\n";
    static constexpr int kErrorBufferSize = 256;

    // --- bodies ---
    // A new enabled body at the end of its kind's enabled list; null (and a
    // message for the rigid kinds) when the pool is empty.
    RigidBody* CreateRigidBody();
    RigidBody* CreateRigidParticle();
    AnimatedBody* CreateAnimatedBody();
    // Returns the body with its geometries, sensors and controller nodes.
    // A pointer that is not an in-use body of this world is reported and ignored.
    void FreeBody(PhysicsBody* body);

    // --- materials and groups ---
    bool SetMaterial(int32_t index, float friction, float restitution);
    bool GetMaterial(int32_t index, float* friction, float* restitution, float* third) const;
    const PhysicsMaterial* GetMaterialTable() const { return m_materials; }
    CollisionGroups& GetCollisionGroups() { return m_groups; }
    const CollisionGroups& GetCollisionGroups() const { return m_groups; }

    // --- callbacks and messages ---
    PhysicsContactCallback SetContactCallback(PhysicsContactCallback callback);
    PhysicsContactCallback GetContactCallback() const { return m_contactCallback; }
    void SetTriangleQueryCallback(PhysicsTriangleQueryCallback callback) { m_triangleQuery = callback; }
    PhysicsTriangleQueryCallback GetTriangleQueryCallback() const { return m_triangleQuery; }
    void SetErrorHook(PhysicsErrorHook hook) { m_errorHook = hook; }
    void SetErrorLevel(int32_t level) { m_errorLevel = level; }
    int32_t GetErrorLevel() const { return m_errorLevel; }
    // Calls the hook with the message buffer when the error level is >= level.
    void ReportError(int32_t level);
    // Writes the message into the buffer and reports it at level 1.
    void ReportMessage(const char* message);
    const char* GetErrorBuffer() const { return m_errorBuffer; }

    // --- stepping ---
    // Advances by `time` in `subSteps` equal sub-steps. A time that is not a
    // positive finite number, or no sub-steps, does nothing.
    void Step(float time, int32_t subSteps, PhysicsStatistics* statistics = nullptr);
    void SubStep();
    PhysicsStageHooks& GetStageHooks() { return m_hooks; }
    PhysicsProfiler& GetProfiler() { return m_profiler; }
    // The statistics record of the running Step, or null.
    PhysicsStatistics* GetRunningStatistics() const { return m_statistics; }

    void SetGravity(const VECTOR3& gravity);
    const VECTOR3& GetGravity() const { return m_gravity; }
    // Unit gravity direction; zero when |gravity|^2 < 1e-6.
    const VECTOR3& GetGravityDirection() const { return m_gravityDirection; }
    float GetGravityMagnitude() const { return m_gravityMagnitude; }
    int32_t GetFrameCounter() const { return m_frameCounter; }
    int32_t GetSubStepCounter() const { return m_subStepCounter; }
    float GetSubStepTime() const { return m_subStepTime; }
    float GetInverseSubStepTime() const { return m_inverseSubStepTime; }

    const PhysicsSizeInfo& GetSizeInfo() const { return m_sizeInfo; }
    PhysicsAllocator* GetAllocator() const { return m_allocator; }
    BroadPhase& GetBroadPhase() { return m_broadPhase; }

    // Enabled and disabled lists per kind.
    PhysicsBodyList& EnabledRigidBodies() { return m_enabledRigid; }
    PhysicsBodyList& DisabledRigidBodies() { return m_disabledRigid; }
    PhysicsBodyList& EnabledParticles() { return m_enabledParticles; }
    PhysicsBodyList& DisabledParticles() { return m_disabledParticles; }
    PhysicsBodyList& EnabledAnimatedBodies() { return m_enabledAnimated; }
    PhysicsBodyList& DisabledAnimatedBodies() { return m_disabledAnimated; }
    // True for a body of this world's pools that is in use.
    bool IsLiveBody(const PhysicsBody* body) const;

    // --- pools ---
    Pool<Geometry>& GeometryPool() { return m_geometries; }
    Pool<Sensor>& SensorPool() { return m_sensors; }
    Pool<ControllerNode>& ControllerPool() { return m_controllers; }
    Pool<JointRecord>& JointPool() { return m_joints; }
    Pool<GroupRecord>& GroupPool() { return m_groupRecords; }
    Pool<BodyStackRecord>& BodyRecordsA() { return m_bodyRecordsA; }
    Pool<BodyStackRecord>& BodyRecordsB() { return m_bodyRecordsB; }
    const Pool<RigidBody>& RigidPool() const { return m_rigidBodies; }
    const Pool<RigidBody>& ParticlePool() const { return m_particles; }
    const Pool<AnimatedBody>& AnimatedPool() const { return m_animatedBodies; }

    // Rows of the contact and solver stages (each grows by 100 when full).
    WorkList<ContactResult>& ContactList() { return m_contactList; }
    WorkList<ContactResult>& JointRows() { return m_jointRows; }
    WorkList<ContactResult>& ContactRows() { return m_contactRows; }
    WorkList<void*>& GroupArray() { return m_groupArray; }
    WorkList<void*>& LinkedStackArray() { return m_linkedStacks; }
    WorkList<void*>& StaticLeafArray() { return m_staticLeaves; }
    WorkList<int32_t>& StaticUniqueIndices() { return m_staticIndices; }
    // Identity placement of the transient mesh geometry of the static stage.
    const MATRIX& GetIdentity() const { return m_identity; }
    float restThreshold = 1.0f;  // squared speeds below it count as calm
    int32_t restingCount = 0;    // resting bodies counted in this step

    // --- used by the bodies ---
    // Takes the body off one list and puts it at the end of the other.
    void MoveToList(PhysicsBody* body, bool enabled);
    void ReleaseStacking(PhysicsBody* body);

private:
    friend PhysicsWorld* CreatePhysicsWorld(const PhysicsSizeInfo*, PhysicsAllocator*, const PhysicsWorldParams*);
    friend void DestroyPhysicsWorld(PhysicsWorld*);

    PhysicsWorld() = default;
    ~PhysicsWorld();
    bool Build();
    void ReleaseAll();
    RigidBody* CreateRigidKind(Pool<RigidBody>& pool, PhysicsBodyList& list, int32_t indexBase, bool particle);
    void ReleaseBodyParts(PhysicsBody* body);
    void ClearMovedFlags();
    static void PoolReport(void* world, const char* message);

    PhysicsSizeInfo m_sizeInfo;
    PhysicsHeapAllocator m_heapAllocator;
    PhysicsAllocator* m_allocator = nullptr;
    bool m_ownsRecordMemory = false;  // the world record came from the allocator given

    Pool<RigidBody> m_rigidBodies;
    Pool<AnimatedBody> m_animatedBodies;
    Pool<RigidBody> m_particles;
    Pool<ControllerNode> m_controllers;
    Pool<Geometry> m_geometries;
    Pool<JointRecord> m_joints;
    Pool<GroupRecord> m_groupRecords;
    Pool<Sensor> m_sensors;
    Pool<BodyStackRecord> m_bodyRecordsA;
    Pool<BodyStackRecord> m_bodyRecordsB;

    WorkList<ContactResult> m_contactList;
    WorkList<ContactResult> m_jointRows;
    WorkList<ContactResult> m_contactRows;
    WorkList<void*> m_groupArray;
    WorkList<void*> m_linkedStacks;
    WorkList<void*> m_staticLeaves;
    WorkList<int32_t> m_staticIndices;

    PhysicsProfiler m_profiler;
    PhysicsStatistics* m_statistics = nullptr;

    VECTOR3 m_gravity;
    VECTOR3 m_gravityDirection;
    float m_gravityMagnitude = 0.0f;
    int32_t m_frameCounter = 0;
    int32_t m_subStepCounter = 0;
    float m_subStepTime = 0.0f;
    float m_inverseSubStepTime = 0.0f;

    PhysicsBodyList m_enabledRigid, m_disabledRigid;
    PhysicsBodyList m_enabledAnimated, m_disabledAnimated;
    PhysicsBodyList m_enabledParticles, m_disabledParticles;

    BroadPhase m_broadPhase;
    PhysicsMaterial m_materials[kPhysicsMaterialCount];
    CollisionGroups m_groups;

    PhysicsContactCallback m_contactCallback = nullptr;
    PhysicsErrorHook m_errorHook = nullptr;
    int32_t m_errorLevel = 0;
    PhysicsTriangleQueryCallback m_triangleQuery = nullptr;
    MATRIX m_identity = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    char m_errorBuffer[kErrorBufferSize] = {};
    PhysicsStageHooks m_hooks;
};

// A new world, or null when any of its memory cannot be had (nothing is
// left allocated then). A null size info takes the defaults, a null
// allocator the C heap, a null record zero gravity.
PhysicsWorld* CreatePhysicsWorld(const PhysicsSizeInfo* sizeInfo, PhysicsAllocator* allocator,
                                 const PhysicsWorldParams* params);
// Returns every body to its pool and frees every pool. Null is allowed.
void DestroyPhysicsWorld(PhysicsWorld* world);
