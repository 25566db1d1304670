#pragma once
// The joint stage of a world: creating and freeing joints, keeping them in
// joint groups, and the three sub-step stages that serve them (damping
// before integration, the joint-group solve, the joint controllers after
// integration), plus the row solvers of the joint row kinds.
//
// InstallJointStage needs the solver stages (InstallSolverStages) first.
// Joints and groups come from the world's joint and group pools. A body
// that leaves the simulation (freed or disabled) takes its joints with it.
#include <cstdint>

#include "physics/engine/Joint.h"
#include "physics/engine/JointGroup.h"

class PhysicsBody;
class PhysicsWorld;
class RigidBody;
struct ContactRow;

constexpr const char* kNoJointsMessage = "Run out of Joints. Increase 'jointsCount'.\n";
constexpr const char* kNoJointGroupsMessage = "Run out of JointGroups. Increase 'groupsCount'.\n";

struct JointStage
{
    PhysicsWorld* world = nullptr;
    JointGroup* first = nullptr;  // groups in use
    JointGroup* last = nullptr;
    int32_t groupCount = 0;
    void (*previousRelease)(PhysicsBody& body) = nullptr;
};

// False when the solver stages are missing or memory cannot be had.
bool InstallJointStage(PhysicsWorld& world);
JointStage* GetJointStage(PhysicsWorld& world);

// --- creation (positions and axes in world coordinates, taken at the
// bodies' current poses; b may be null for a joint to the world) ---
// Ball joint at `anchor`; swing is measured between the frames' x axes
// (`twistAxis`), twist about them.
Joint* CreateBallJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& anchor,
                       const VECTOR3& twistAxis = VECTOR3(1, 0, 0));
// Hinge through `anchor` about `axis` (two anchors on the axis).
Joint* CreateHingeJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& anchor,
                        const VECTOR3& axis);
// Slider: A's centre, and a point on either side of it along `axis`, keep
// to the line through A's centre along `axis` fixed in B; the position is 0
// at creation.
Joint* CreateSliderJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& axis);
// Unlinks the joint from its bodies and group and returns it to the pool;
// the remaining joints of the group are regrouped. A pointer that is not a
// live joint of this world is ignored.
void FreeJoint(PhysicsWorld& world, Joint* joint);
// Every joint of the body, freed.
void FreeBodyJoints(PhysicsWorld& world, PhysicsBody& body);

// --- stages ---
void ApplyJointDamping(PhysicsWorld& world);
void SolveJointGroups(PhysicsWorld& world);
void RunJointControllers(PhysicsWorld& world);
// One iteration of a joint row (kinds 3 to 10).
float SolveJointRow(PhysicsWorld& world, ContactRow& row);
// True when a joint joins the two bodies and does not keep their contacts.
bool JointBlocksContact(const PhysicsBody& a, const PhysicsBody& b);
