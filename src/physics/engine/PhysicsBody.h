#pragma once
// The common head of every body: its geometry and sensor lists, the bounds
// the broad phase sorts, the enabled flag, the list links and the user data.
// Bodies live in the world's pools; never construct one yourself.
#include <cstdint>

#include "physics/engine/Geometry.h"
#include "platform/gfx/math/Math3D.h"

class PhysicsWorld;
class RigidBody;
class AnimatedBody;
struct Sensor;
struct Joint;
struct Island;
struct StackNode;
struct SupportSlot;
struct BroadPhaseBodyNode;
struct BroadPhaseEndpoint;

enum PhysicsBodyKind : int32_t
{
    PHYSICS_BODY_ANIMATED = 0,
    PHYSICS_BODY_RIGID = 1,  // particles too
};

// Broad-phase registration state.
enum BroadPhaseState : int32_t
{
    BROADPHASE_IDLE = 0,
    BROADPHASE_PENDING = 1,          // on the broad phase's pending list
    BROADPHASE_REMOVED_PENDING = 2,  // removed again before the pending entry was handled
};

class PhysicsBody
{
public:
    // --- joints and stacking (owned by those stages) ---
    Joint* jointList = nullptr;
    StackNode* stackNode = nullptr;
    // Support slots of other bodies that rest on this one.
    SupportSlot* supportedFirst = nullptr;
    SupportSlot* supportedLast = nullptr;
    int32_t supportedCount = 0;

    Geometry* geometryCursor = nullptr;
    void* userData = nullptr;
    // Bounds the whole geometry list; root.next is the first geometry and
    // root.listCount the number of geometries.
    Geometry root;
    int32_t index = 0;  // broad-phase index
    int32_t collisionGroup = 0;
    Island* island = nullptr;
    int32_t kind = PHYSICS_BODY_RIGID;
    int32_t enabled = 1;
    Sensor* sensors = nullptr;
    BroadPhaseBodyNode* broadPhaseNode = nullptr;
    PhysicsWorld* world = nullptr;

    // Oriented box of the geometries and sensor rays, body frame.
    VECTOR3 localHalfAxes[3] = {VECTOR3(0.5f, 0, 0), VECTOR3(0, 0.5f, 0), VECTOR3(0, 0, 0.5f)};
    VECTOR3 localCentre;
    // World axis-aligned box, recomputed every sub-step.
    VECTOR3 worldMin;
    VECTOR3 worldMax;
    // The frame (rows 0-3, three floats each) the world box was made for.
    float boundsFrame[12] = {};
    // Broad-phase endpoints per axis x, y, z; null when not registered.
    BroadPhaseEndpoint* maxEndpoint[3] = {nullptr, nullptr, nullptr};
    BroadPhaseEndpoint* minEndpoint[3] = {nullptr, nullptr, nullptr};
    // Rigid bodies: 0.3 x this sub-step's displacement + 0.7 x the previous value.
    VECTOR3 smoothedDisplacement;
    int32_t broadPhaseState = BROADPHASE_IDLE;

    // Links of the enabled or disabled list of the body's kind.
    PhysicsBody* listNext = nullptr;
    PhysicsBody* listPrev = nullptr;

    // A new geometry at the end of the list (a unit box); registers the body
    // with the broad phase when it is enabled. Null when the pool is empty.
    // Call UpdateBounds after shaping it.
    Geometry* CreateGeometry();
    // A new sensor at the end of the sensor list. Null when the pool is empty.
    Sensor* CreateSensor();

    // Iteration through the geometry cursor; null at the end.
    Geometry* FirstGeometry();
    Geometry* NextGeometry();
    int32_t GetGeometryCount() const { return root.listCount; }

    // Rows 0-2 the body axes, row 3 the position.
    MATRIX GetWorldMatrix() const;

    // Refits the root geometry to the geometries and rebuilds the local
    // bounds from it and the sensor rays, then the world bounds.
    void UpdateBounds();
    // World box from the local bounds and the current pose; written into
    // the broad-phase endpoints when the body has them.
    void UpdateWorldBounds();
    // The same box, only computed.
    void ComputeWorldBounds(VECTOR3& boxMin, VECTOR3& boxMax) const;
    // UpdateWorldBounds, unless the body stands where the box was last made
    // (a resting body): the same box again.
    void RefreshWorldBounds();

    // 0 disables, anything else enables; asking for the current state does nothing.
    void SetEnabled(int32_t flag);
    bool IsEnabled() const { return enabled != 0; }

    void SetUserData(void* data) { userData = data; }
    void* GetUserData() const { return userData; }
    void SetCollisionGroup(int32_t group) { collisionGroup = group; }
    int32_t GetCollisionGroup() const { return collisionGroup; }

    bool IsRigid() const { return kind == PHYSICS_BODY_RIGID; }
    bool IsAnimated() const { return kind == PHYSICS_BODY_ANIMATED; }
    bool IsParticle() const;
    RigidBody* AsRigid();
    AnimatedBody* AsAnimated();
    const RigidBody* AsRigid() const;
    const AnimatedBody* AsAnimated() const;

    const VECTOR3& GetWorldMin() const { return worldMin; }
    const VECTOR3& GetWorldMax() const { return worldMax; }
    PhysicsWorld* GetWorld() const { return world; }
};
