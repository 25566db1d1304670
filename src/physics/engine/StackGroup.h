#pragma once
// Stacking: up to three support contacts per rigid body (where it rests on
// something below it, measured against gravity), the stack nodes that put
// bodies resting on other rigid bodies into groups, and the support rows
// the solver turns them into.
//
// A support normal points from the supporting body towards the supported
// one, so a real support has normal . gravity direction < 0. Bodies that
// rest only on non-rigid things (the static triangles, animated bodies) are
// on the world's ground group; a member of an ordinary group rests on, or
// carries, another rigid body of the same group.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class PhysicsBody;
class PhysicsWorld;
class RigidBody;
struct StackGroup;

constexpr int kSupportSlotCount = 3;

// What a new support contact names; local values are in the supporting
// body's frame (world coordinates when that body is static).
struct SupportContact
{
    PhysicsBody* supporting = nullptr;
    VECTOR3 ownLocal;    // contact point in the supported body's frame
    VECTOR3 otherLocal;  // contact point in the supporting body's frame
    VECTOR3 localNormal;
    int32_t ownMaterial = 0;
    int32_t otherMaterial = 0;
    float depth = 0.0f;
    // What the support last carried (see SupportSlot::impulse), when it
    // takes over from slots that carried the body before.
    VECTOR3 impulse;
};

enum SupportSlotState : int32_t
{
    SUPPORT_FREE = 0,
    SUPPORT_ON_RIGID = 1,
    SUPPORT_ON_STATIC = 2,  // animated body or the static triangles
};

struct SupportSlot
{
    VECTOR3 ownLocal;
    VECTOR3 otherLocal;
    VECTOR3 ownWorld;
    VECTOR3 otherWorld;
    VECTOR3 separationVector;  // own world point - other world point
    VECTOR3 localNormal;
    VECTOR3 worldNormal;
    float depth = 0.0f;       // penetration when registered
    float separation = 0.0f;  // separation vector . world normal (positive = gap)
    float drift = 0.0f;       // squared length of its part across the normal
    // The impulse (world axes, on the supported body) that the support's row
    // gave in the last stack solve: the next solve starts from it.
    VECTOR3 impulse;
    int32_t ownMaterial = 0;
    int32_t otherMaterial = 0;
    int32_t state = SUPPORT_FREE;
    PhysicsBody* supporting = nullptr;
    // Links in the supporting body's list of the slots that rest on it.
    SupportSlot* prev = nullptr;
    SupportSlot* next = nullptr;
    int32_t linked = 0;
    RigidBody* own = nullptr;
    int32_t creationStep = 0;
    int32_t onAnimated = 0;  // the supporting body is an animated body of the world's pool

    bool IsActive() const { return state != SUPPORT_FREE; }
    // Fills the slot and links it to the supporting body.
    void Init(RigidBody& owner, const SupportContact& contact);
    // Unlinks and frees the slot.
    void Release();
    // World points, world normal, separation and drift from the current poses.
    void Refresh();
    // The supporting rigid body rests, or the supporting non-rigid body has
    // not been moved since the last step.
    bool IsValid() const;
    // The supporting body is the static triangles' body or an enabled body of the world.
    bool OtherAlive(const PhysicsWorld& world) const;
    // World point on the supporting body; stores the world normal too.
    VECTOR3 OtherWorldPoint();
};

// Where the used support points lie against the line of the body's force:
// the part of SupportClass that depends on the geometry alone, kept for
// the inputs it was made from (a resting body asks again every step).
struct SupportGeometry
{
    // What the answer was worked out from, compared bit for bit: the force,
    // the centre, then the used points.
    float inputs[3 + 3 + 3 * kSupportSlotCount] = {};
    int32_t mode = -1;  // -1: nothing kept
    int32_t held = 0;   // the points hold the centre (inside the triangle, on the line, at the point)
};

// The stacking record of one rigid body (kept beside the body).
struct StackInfo
{
    SupportSlot slots[kSupportSlotCount];
    int32_t supportMode = 0;  // number of support rows made the last time
    int32_t usedSlots[kSupportSlotCount] = {0, 0, 0};
    SupportGeometry supportGeometry;
    // Links of the island the body is listed in.
    RigidBody* islandPrev = nullptr;
    RigidBody* islandNext = nullptr;
    // The body's place among the packed bodies of a stack's solve, and
    // which solve that was (see StackSolveLists).
    int32_t packedIndex = -1;
    uint32_t packedSolve = 0;
};

struct StackNode
{
    RigidBody* body = nullptr;
    StackGroup* group = nullptr;
    int32_t noSupport = 0;  // the body's slots hold no valid support
    int32_t visit = 0;
    // How many moving bodies high the body stands in its stack (1: on the
    // ground or on bodies held still), worked out by Visit.
    int32_t level = 0;
    StackNode* prev = nullptr;
    StackNode* next = nullptr;
    int32_t inUse = 0;

    // Depth-first through the supporting bodies, then this body's support
    // rows: supporters come out before the bodies they carry.
    void Visit(bool forced);
};

struct StackGroup
{
    PhysicsWorld* world = nullptr;
    StackNode* first = nullptr;
    StackNode* last = nullptr;
    int32_t count = 0;
    int32_t groundMarker = 0;  // 1 only for the world's ground group
    int32_t allResting = 0;
    int32_t handled = 0;
    StackGroup* prev = nullptr;  // the world's list of groups in use
    StackGroup* next = nullptr;
    int32_t inUse = 0;

    void Append(StackNode* node);
    void Remove(StackNode* node);
    // Every member moves to the target; this group is left empty.
    void MergeInto(StackGroup& target);
    // Rebuilds connected stacks from the members' support slots; members
    // left alone lose their node and slots (and wake).
    void Split();
    // Puts the members into the world's root island and builds their
    // support rows, forced; the stack's height in moving bodies.
    int32_t BuildRows();
};

// A list of bodies solved together: the world's root island while a stack
// is solved (joint groups use the same record). Only rigid members count.
struct Island
{
    RigidBody* first = nullptr;
    RigidBody* last = nullptr;
    int32_t count = 0;

    void Add(RigidBody& body);
    void Remove(RigidBody& body);
    // Every member passes its rest window.
    bool AllSettled() const;
    // Counts each member's run of still steps; true when every member has
    // stood still long enough (see StoodStill) and rests or stands on
    // supports that still touch.
    bool AllStill();
    // Every member to rest; with the check only those with stable supports,
    // which are then held there (see RigidBody::heldStill).
    void PutToRest(bool check);
    // After a solve, the members that rest without being kept frozen:
    // moving, they wake; on supports that all still hold, they rest on,
    // held where they are, and stay frozen from the next step.
    void SettleUnfrozen();
    void ClearRest();
    // Unlinks every member (island pointer := null) and empties the list.
    void Clear();
};

// --- per body -------------------------------------------------------------
// The stacking record of a body of the world's rigid or particle pool, or
// null (no solver stages, or not a pool body).
StackInfo* GetStackInfo(const RigidBody& body);
// The body has an active support slot, and every active slot passes the test.
template <class Test>
bool AllActiveSlots(const RigidBody& body, Test test)
{
    const StackInfo* info = GetStackInfo(body);
    if (!info)
        return false;
    int32_t active = 0;
    for (const SupportSlot& slot : info->slots)
        if (slot.IsActive())
        {
            if (!test(slot))
                return false;
            ++active;
        }
    return active > 0;
}

// Records a support and joins the body (and a rigid supporting body) into
// the stacking structure. False when no node or group could be had.
bool RegisterSupport(RigidBody& body, const SupportContact& contact);
// The body's first node: on the ground, or in a group with its supporter.
bool JoinGround(RigidBody& body, const SupportContact& contact);
// A node in that group with the no-support flag set.
bool JoinGroup(RigidBody& body, StackGroup& group);
// Node back to the pool (taken out of its group first).
void FreeStackNode(RigidBody& body);
// Chooses a slot (a close one, else a free one, else the shallowest) and
// fills it. When all three are taken, a contact that holds the body up
// (its normal within 60 degrees of straight up) takes the place of the
// shallowest that does not, if there is one; a contact that does not takes
// no place from one that does, not even the close one. False when it took
// none.
bool AddSupportSlot(RigidBody& body, const SupportContact& contact);
// Drops supports that separated, slid or stopped opposing gravity; the
// number kept.
int32_t RefreshSupports(RigidBody& body);
// Appends a RestingContact row per touching support; the number made.
// Without forcing, rows whose both sides rest are left out.
int32_t BuildSupportRows(RigidBody& body, bool forced);
// Releases every slot of the body.
void ReleaseSupportSlots(RigidBody& body);
// Releases the body's slots that rest on the given body; the sum of the
// impulses they carried.
VECTOR3 ReleaseSupportsOn(RigidBody& body, const PhysicsBody& supporting);

// --- per world ------------------------------------------------------------
// A group from the world's group pool holding `first` (may be null), or
// null and the pool message when the pool is empty.
StackGroup* NewStackGroup(PhysicsWorld& world, StackNode* first);
void FreeStackGroup(PhysicsWorld& world, StackGroup* group);
// Handled mark of every group := 0.
void ResetStackGroupMarks(PhysicsWorld& world);
// A body leaves the simulation: its slots, node and island go, and the
// bodies resting on it lose those supports and wake.
void ReleaseBodyStacking(PhysicsBody& body);
// Wakes a body unless it is held by a joint island.
void WakeOutsideIsland(RigidBody& body);
