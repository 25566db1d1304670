#include "physics/engine/ConstraintSet.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "physics/engine/ContactJoint.h"
#include "physics/engine/JointController.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"

using namespace shapemath;

static_assert(sizeof(Joint) <= sizeof(JointRecord), "a joint fits the world's joint records");
static_assert(alignof(Joint) <= alignof(JointRecord), "joint alignment");
static_assert(sizeof(JointGroup) <= sizeof(GroupRecord), "a joint group fits the world's group records");

namespace
{
// Share of a point or limit error removed per iteration, and weight of the
// measured velocity error.
constexpr float kJointShare = 0.5f;
constexpr float kMaxPointCorrection = 0.05f;
constexpr float kMaxTwistCorrection = 0.1f;
// Squared speed (linear plus angular) below which a joint body counts as still.
constexpr float kJointRestSpeedSquared = 1e-4f;

void ReleaseJointStage(PhysicsWorld& world, void* state)
{
    auto* stage = static_cast<JointStage*>(state);
    if (!stage)
        return;
    PhysicsStageHooks& hooks = world.GetStageHooks();
    hooks.applyJointDamping = nullptr;
    hooks.solveJointGroups = nullptr;
    hooks.runJointControllers = nullptr;
    hooks.state[PHYSICS_STAGE_JOINTS] = nullptr;
    // The joints and groups live in the world's pools, which go with it.
    stage->~JointStage();
    world.GetAllocator()->Free(stage);
}

// A body leaves the simulation: its joints go first, then the stacking.
void ReleaseBody(PhysicsBody& body)
{
    PhysicsWorld* world = body.GetWorld();
    JointStage* stage = world ? GetJointStage(*world) : nullptr;
    if (stage)
        FreeBodyJoints(*world, body);
    if (stage && stage->previousRelease)
        stage->previousRelease(body);
}

Joint*& NextOf(Joint& joint, const PhysicsBody& body) { return joint.bodyA == &body ? joint.nextOfA : joint.nextOfB; }

void LinkToBody(Joint& joint, PhysicsBody& body)
{
    NextOf(joint, body) = body.jointList;
    body.jointList = &joint;
}

void UnlinkFromBody(Joint& joint, PhysicsBody& body)
{
    for (Joint** p = &body.jointList; *p; p = &NextOf(**p, body))
        if (*p == &joint)
        {
            *p = NextOf(joint, body);
            break;
        }
    NextOf(joint, body) = nullptr;
}

JointGroup* NewGroup(PhysicsWorld& world, JointStage& stage)
{
    GroupRecord* record = world.GroupPool().Take();
    if (!record)
    {
        world.ReportMessage(kNoJointGroupsMessage);
        return nullptr;
    }
    JointGroup* g = new (record) JointGroup();
    g->inUse = 1;
    g->prev = stage.last;
    (stage.last ? stage.last->next : stage.first) = g;
    stage.last = g;
    ++stage.groupCount;
    return g;
}

void FreeGroup(PhysicsWorld& world, JointStage& stage, JointGroup* g)
{
    g->bodies.Clear();
    (g->prev ? g->prev->next : stage.first) = g->next;
    (g->next ? g->next->prev : stage.last) = g->prev;
    --stage.groupCount;
    g->~JointGroup();
    world.GroupPool().Give(reinterpret_cast<GroupRecord*>(g));
}

// Puts the joint into the group of its bodies, merging two groups it joins.
bool AttachToGroup(PhysicsWorld& world, JointStage& stage, Joint& joint)
{
    JointGroup* ga = JointGroupOfIsland(world, joint.bodyA->island);
    RigidBody* rigidB = joint.RigidB();
    JointGroup* gb = rigidB ? JointGroupOfIsland(world, rigidB->island) : nullptr;
    if (!ga && !gb)
    {
        ga = NewGroup(world, stage);
        if (!ga)
            return false;
    }
    else if (!ga)
        ga = gb;
    else if (gb && gb != ga)
    {
        // Everything of B's group moves over.
        Joint* moving = gb->first;
        gb->first = nullptr;
        gb->jointCount = 0;
        FreeGroup(world, stage, gb);
        while (moving)
        {
            Joint* next = moving->next;
            ga->AddJoint(*moving);
            moving = next;
        }
    }
    ga->AddJoint(joint);
    return true;
}

// The world frame of a joint: rows x, y, z and the origin.
MATRIX Frame(const VECTOR3& origin, const VECTOR3& x, const VECTOR3& y)
{
    MATRIX m = IdentityMatrix();
    SetRow(m, 0, x);
    SetRow(m, 1, y);
    SetRow(m, 2, Cross(x, y));
    SetRow(m, 3, origin);
    return m;
}

// Any unit vector perpendicular to a unit vector.
VECTOR3 Perpendicular(const VECTOR3& v)
{
    const VECTOR3 other = std::fabs(v.x) < 0.9f ? VECTOR3(1, 0, 0) : VECTOR3(0, 1, 0);
    return Normalized(Cross(v, other));
}

// A frame given in world coordinates, seen from a body (world itself without one).
MATRIX ToBodyFrame(const MATRIX& worldFrame, const PhysicsBody* body)
{
    if (!body)
        return worldFrame;
    const MATRIX bodyWorld = body->GetWorldMatrix();
    MATRIX m = IdentityMatrix();
    for (int r = 0; r < 3; ++r)
        SetRow(m, r, DirToLocal(bodyWorld, Row(worldFrame, r)));
    SetRow(m, 3, ToLocal(bodyWorld, Origin(worldFrame)));
    return m;
}

VECTOR3 ToBodyPoint(const VECTOR3& p, const PhysicsBody* body)
{
    return body ? ToLocal(body->GetWorldMatrix(), p) : p;
}

Joint* NewJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, int32_t kind, const MATRIX& frame)
{
    JointStage* stage = GetJointStage(world);
    if (!stage || !world.IsLiveBody(&a) || !a.IsRigid() || (b && (!world.IsLiveBody(b) || b == &a)))
        return nullptr;
    JointRecord* record = world.JointPool().Take();
    if (!record)
    {
        world.ReportMessage(kNoJointsMessage);
        return nullptr;
    }
    Joint* j = new (record) Joint();
    j->bodyA = &a;
    j->bodyB = b;
    j->kind = kind;
    j->localFrameA = ToBodyFrame(frame, &a);
    j->localFrameB = ToBodyFrame(frame, b);
    if (!AttachToGroup(world, *stage, *j))
    {
        j->~Joint();
        world.JointPool().Give(record);
        return nullptr;
    }
    LinkToBody(*j, a);
    if (b)
        LinkToBody(*j, *b);
    a.WakeGroup();
    return j;
}

void SetAnchor(Joint& j, int i, const VECTOR3& worldPoint)
{
    j.anchorsA[i].local = ToBodyPoint(worldPoint, j.bodyA);
    j.anchorsB[i].local = ToBodyPoint(worldPoint, j.bodyB);
    j.anchorsA[i].world = j.anchorsB[i].world = worldPoint;
}

// --- row measurement -------------------------------------------------------

RigidBody* Rigid(PhysicsBody* body) { return body ? body->AsRigid() : nullptr; }

VECTOR3 PointVelocity(const RigidBody* body, const VECTOR3& arm)
{
    return body ? body->linearVelocity + Cross(body->angularVelocity, arm) : VECTOR3();
}

VECTOR3 AngularVelocity(const RigidBody* body) { return body ? body->angularVelocity : VECTOR3(); }

void ApplyPoint(RigidBody* a, RigidBody* b, const ContactRow& row, const VECTOR3& p, bool toB)
{
    if (a)
        ApplyImpulseAtArm(*a, p, row.pointA);
    if (b && toB)
        ApplyImpulseAtArm(*b, -p, row.pointB);
}

// The correction target of a point row: half the velocity error plus half
// the position error per step, the correction at most 0.05 long.
VECTOR3 PointTarget(const VECTOR3& v, const VECTOR3& error, float length, float inverseStep)
{
    if (std::fabs(length) < 1e-6f)
        return v;
    VECTOR3 c = error * kJointShare;
    if (kJointShare * length > kMaxPointCorrection)
        c = error * (kMaxPointCorrection / length);
    return v * kJointShare + c * inverseStep;
}

VECTOR3 LimitImpulse(const VECTOR3& l, float limit)
{
    if (!(limit >= 1e-6f))
        return VECTOR3();
    const float length = Length(l);
    return length > limit ? l * (limit / length) : l;
}
}  // namespace

JointStage* GetJointStage(PhysicsWorld& world)
{
    return static_cast<JointStage*>(world.GetStageHooks().state[PHYSICS_STAGE_JOINTS]);
}

bool InstallJointStage(PhysicsWorld& world)
{
    SolverStages* solver = GetSolverStages(world);
    if (!solver)
        return false;
    PhysicsStageHooks& hooks = world.GetStageHooks();
    if (!hooks.state[PHYSICS_STAGE_JOINTS])
    {
        void* memory = world.GetAllocator()->Allocate(sizeof(JointStage), 0);
        if (!memory)
        {
            world.ReportMessage(PhysicsWorld::kAllocFailedMessage);
            return false;
        }
        JointStage* stage = new (memory) JointStage();
        stage->world = &world;
        stage->previousRelease = hooks.releaseStacking;
        hooks.state[PHYSICS_STAGE_JOINTS] = stage;
        hooks.releaseState[PHYSICS_STAGE_JOINTS] = ReleaseJointStage;
    }
    if (hooks.releaseStacking != ReleaseBody)
    {
        GetJointStage(world)->previousRelease = hooks.releaseStacking;
        hooks.releaseStacking = ReleaseBody;
    }
    hooks.applyJointDamping = ApplyJointDamping;
    hooks.solveJointGroups = SolveJointGroups;
    hooks.runJointControllers = RunJointControllers;
    solver->jointRowSolver = SolveJointRow;
    solver->jointContactFilter = JointBlocksContact;
    return true;
}

Joint* CreateBallJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& anchor,
                       const VECTOR3& twistAxis)
{
    VECTOR3 x = Normalized(twistAxis);
    if (LengthSq(x) == 0.0f)
        x = VECTOR3(1, 0, 0);
    Joint* j = NewJoint(world, a, b, JOINT_BALL, Frame(anchor, x, Perpendicular(x)));
    if (j)
    {
        j->anchorCount = 1;
        SetAnchor(*j, 0, anchor);
    }
    return j;
}

Joint* CreateHingeJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& anchor,
                        const VECTOR3& axis)
{
    const VECTOR3 y = Normalized(axis);
    if (LengthSq(y) == 0.0f)
        return nullptr;
    const VECTOR3 x = Perpendicular(y);
    Joint* j = NewJoint(world, a, b, JOINT_HINGE, Frame(anchor, x, y));
    if (j)
    {
        j->anchorCount = 2;
        SetAnchor(*j, 0, anchor + y * 0.5f);
        SetAnchor(*j, 1, anchor - y * 0.5f);
    }
    return j;
}

Joint* CreateSliderJoint(PhysicsWorld& world, RigidBody& a, PhysicsBody* b, const VECTOR3& axis)
{
    const VECTOR3 y = Normalized(axis);
    if (LengthSq(y) == 0.0f)
        return nullptr;
    const VECTOR3 centre = a.GetPosition();
    Joint* j = NewJoint(world, a, b, JOINT_SLIDER, Frame(centre, Perpendicular(y), y));
    if (j)
    {
        j->anchorCount = 2;
        SetAnchor(*j, 0, centre + y * 0.5f);
        SetAnchor(*j, 1, centre - y * 0.5f);
    }
    return j;
}

void FreeJoint(PhysicsWorld& world, Joint* joint)
{
    JointStage* stage = GetJointStage(world);
    if (!stage || !joint || !world.JointPool().IsInUse(joint))
        return;
    joint->bodyA->WakeGroup();
    UnlinkFromBody(*joint, *joint->bodyA);
    if (joint->bodyB)
        UnlinkFromBody(*joint, *joint->bodyB);
    ReleaseJointControllers(world, *joint);
    if (JointGroup* g = joint->group)
    {
        g->RemoveJoint(*joint);
        // The rest may fall apart into separate groups: build them again.
        Joint* rest = g->first;
        g->first = nullptr;
        g->jointCount = 0;
        FreeGroup(world, *stage, g);
        while (rest)
        {
            Joint* next = rest->next;
            rest->next = nullptr;
            rest->group = nullptr;
            if (!AttachToGroup(world, *stage, *rest))
                rest->enabled = 0;  // no group record left: it can no longer be solved
            rest = next;
        }
    }
    joint->~Joint();
    world.JointPool().Give(reinterpret_cast<JointRecord*>(joint));
}

void FreeBodyJoints(PhysicsWorld& world, PhysicsBody& body)
{
    while (Joint* j = body.jointList)
    {
        const Joint* before = j;
        FreeJoint(world, j);
        if (body.jointList == before)
            body.jointList = nullptr;  // not a live joint: drop the list
    }
}

void ApplyJointDamping(PhysicsWorld& world)
{
    JointStage* stage = GetJointStage(world);
    if (!stage)
        return;
    for (JointGroup* g = stage->first; g; g = g->next)
        for (Joint* j = g->first; j; j = j->next)
            if (j->enabled && j->damping != 0.0f && j->bodyA->enabled)
                j->ApplyDamping();
}

namespace
{
void CollectLinkedGroups(PhysicsWorld& world, int32_t& iterations)
{
    WorkList<void*>& linked = world.LinkedStackArray();
    for (int32_t i = 0; i < linked.Size(); ++i)
    {
        StackGroup* sg = static_cast<StackGroup*>(linked[i]);
        sg->BuildRows();
        for (StackNode* n = sg->first; n; n = n->next)
        {
            JointGroup* jg = JointGroupOfIsland(world, n->body->island);
            if (jg && !jg->visited)
            {
                jg->BuildRows(world, iterations);
                world.GroupArray().Push(jg);
            }
        }
    }
}

// Members of a joint group are calm when they hardly move now and hardly
// moved when the window started: the window alone compares two instants and
// would freeze a swinging pendulum whose swing brings it back near where it
// was a second before.
bool GroupCalm(const JointGroup& group)
{
    for (const Joint* j = group.first; j; j = j->next)
        if (j->enabled && j->motor.enabled && j->motor.maxForce > 0.0f && j->motor.targetSpeed != 0.0f)
            return false;  // a driving motor keeps its group going
    for (RigidBody* b = group.bodies.first; b;)
    {
        const WakeSnapshot& s = b->wakeSnapshot;
        if (LengthSq(b->linearVelocity) + LengthSq(b->angularVelocity) > kJointRestSpeedSquared ||
            LengthSq(s.linearVelocity) + LengthSq(s.angularVelocity) > kJointRestSpeedSquared)
            return false;
        const StackInfo* info = GetStackInfo(*b);
        b = info ? info->islandNext : nullptr;
    }
    return true;
}

void RestGroups(PhysicsWorld& world, SolverStages& solver)
{
    WorkList<void*>& groups = world.GroupArray();
    bool settled = solver.root.AllSettled();
    for (int32_t i = 0; i < groups.Size() && settled; ++i)
    {
        JointGroup* g = static_cast<JointGroup*>(groups[i]);
        settled = g->bodies.AllSettled() && GroupCalm(*g);
    }
    for (int32_t i = 0; i < groups.Size(); ++i)
    {
        Island& island = static_cast<JointGroup*>(groups[i])->bodies;
        if (settled)
            island.PutToRest(false);
        else
            island.ClearRest();
    }
    if (settled)
        solver.root.PutToRest(false);
    else
        solver.root.ClearRest();
}
}  // namespace

void SolveJointGroups(PhysicsWorld& world)
{
    JointStage* stage = GetJointStage(world);
    SolverStages* solver = GetSolverStages(world);
    if (!stage || !solver || !stage->first)
        return;
    for (JointGroup* g = stage->first; g; g = g->next)
        g->visited = 0;
    for (JointGroup* g = stage->first; g; g = g->next)
    {
        if (g->visited)
            continue;
        world.LinkedStackArray().Clear();
        world.GroupArray().Clear();
        solver->jointRows.Clear();
        solver->contactRows.Clear();
        solver->root.Clear();
        world.GroupArray().Push(g);
        if (!g->HasMovingBody())
            continue;
        int32_t iterations = -1;
        g->BuildRows(world, iterations);
        CollectLinkedGroups(world, iterations);
        Solve(world, iterations);
        RestGroups(world, *solver);
    }
    solver->root.Clear();
    world.GroupArray().Clear();
    world.LinkedStackArray().Clear();
}

void RunJointControllers(PhysicsWorld& world)
{
    JointStage* stage = GetJointStage(world);
    if (!stage)
        return;
    const float h = world.GetSubStepTime();
    for (JointGroup* g = stage->first; g; g = g->next)
        for (Joint* j = g->first; j; j = j->next)
            if (j->enabled)
                RunJointNodes(*j, h);
}

bool JointBlocksContact(const PhysicsBody& a, const PhysicsBody& b)
{
    if (!a.IsRigid() && !b.IsRigid())
        return false;
    for (Joint* j = a.jointList; j; j = j->bodyA == &a ? j->nextOfA : j->nextOfB)
    {
        const PhysicsBody* other = j->bodyA == &a ? j->bodyB : j->bodyA;
        if (other == &b && !j->allowContacts)
            return true;
    }
    return false;
}

float SolveJointRow(PhysicsWorld& world, ContactRow& row)
{
    RigidBody* a = Rigid(row.bodyA);
    RigidBody* b = Rigid(row.bodyB);
    const SolverStages* solver = GetSolverStages(world);
    if ((!a && !b) || !row.valid || !solver)
        return 0.0f;
    const float inverseStep = world.GetInverseSubStepTime();
    const float step = world.GetSubStepTime();
    const bool last = solver->lastIteration != 0;
    switch (row.kind)
    {
    case BallPoint:
    {
        const VECTOR3 du = PointVelocity(a, row.pointA) - PointVelocity(b, row.pointB);
        row.relativeVelocity = row.localRelativeVelocity = du;
        const VECTOR3 t = PointTarget(du, row.worldPointA, row.depth, inverseStep);
        ApplyPoint(a, b, row, -row.kInverse.Apply(t), true);
        break;
    }
    case PointOnLine:
    {
        const VECTOR3& axis = row.worldPointB;
        const VECTOR3 du = PointVelocity(a, row.pointA) - PointVelocity(b, row.pointB);
        row.relativeVelocity = du;
        row.localRelativeVelocity = du - axis * Dot(du, axis);
        const VECTOR3 t = PointTarget(row.localRelativeVelocity, row.worldPointA, row.target, inverseStep);
        VECTOR3 p = -row.kInverse.Apply(t);
        p = p - axis * Dot(p, axis);
        ApplyPoint(a, b, row, p, true);
        break;
    }
    case LinearLimit:
    {
        const VECTOR3& axis = row.worldPointB;
        const VECTOR3 du = PointVelocity(a, row.pointA) - PointVelocity(b, row.pointB);
        row.target = -Dot(du, axis);
        const float e = row.depth * inverseStep * kJointShare;
        if (e <= row.target)
            break;
        const float s = e - kJointShare * row.target;
        ApplyPoint(a, b, row, -row.kInverse.Apply(axis * s), !last);
        break;
    }
    case AngularLimit:
    {
        const VECTOR3& axis = row.localPointB;
        const float w = Dot(AngularVelocity(a), axis) - Dot(AngularVelocity(b), axis);
        row.relativeSpeed = w;
        if (row.depth == 0.0f)
            break;
        const float e = kJointShare * row.depth;
        if (!((e > 0.0f && w > 0.0f) || (e < 0.0f && w < 0.0f)))
            break;
        const float m = -e * inverseStep - kJointShare * w;
        if (row.anchored && row.anchoredAngularImpulse > 0.0f)
        {
            // The turn about the anchor: it leaves the anchor where it is.
            const VECTOR3 turn = axis * (m * row.anchoredAngularImpulse);
            const VECTOR3 hold = row.anchorImpulse * m;
            if (a)
            {
                ApplyImpulseAtArm(*a, hold, row.pointA);
                ApplyAngularImpulse(*a, turn);
            }
            if (b)
            {
                ApplyImpulseAtArm(*b, -hold, row.pointB);
                ApplyAngularImpulse(*b, -turn);
            }
            break;
        }
        const VECTOR3 l = row.kInverse.Apply(axis * m);
        if (a)
            ApplyAngularImpulse(*a, l);
        if (b)
            ApplyAngularImpulse(*b, -l);
        break;
    }
    case TwistLimit:
    {
        const float w = Dot(row.localPointA, AngularVelocity(a)) - Dot(row.localPointB, AngularVelocity(b));
        float c = kJointShare * row.depth;
        if (c > kMaxTwistCorrection)
        {
            if (!(w > 0.0f))
                break;
            c = kMaxTwistCorrection;
        }
        else if (c < -kMaxTwistCorrection)
        {
            if (!(w < 0.0f))
                break;
            c = -kMaxTwistCorrection;
        }
        else if (!((c > 0.0f && w > 0.0f) || (c <= 0.0f && w < 0.0f)))
            break;
        const float m = -inverseStep * c - kJointShare * w;
        const VECTOR3 l = row.kInverse.Apply(row.localPointB * m);
        if (a)
            ApplyAngularImpulse(*a, row.basis.Apply(l));
        if (b)
            ApplyAngularImpulse(*b, -l);
        break;
    }
    case AngularMotor:
    {
        // The limit holds for the whole sub-step: the impulses of all
        // iterations are summed (in relativeVelocity for A, in
        // localRelativeVelocity for B) and the sum is kept within it.
        const float w = Dot(row.localPointA, AngularVelocity(a)) - Dot(row.localPointB, AngularVelocity(b));
        const float x = row.target - w;
        const float limit = row.depth * step;
        if (a)
        {
            const VECTOR3 total = LimitImpulse(row.relativeVelocity + row.kInverse.Apply(row.localPointA * x), limit);
            ApplyAngularImpulse(*a, total - row.relativeVelocity);
            row.relativeVelocity = total;
        }
        if (b)
        {
            const VECTOR3 total =
                LimitImpulse(row.localRelativeVelocity + row.kInverse.Apply(row.localPointB * x), limit);
            ApplyAngularImpulse(*b, -(total - row.localRelativeVelocity));
            row.localRelativeVelocity = total;
        }
        break;
    }
    case LinearMotor:
    {
        const VECTOR3& axis = row.localPointA;
        const float w = Dot(axis, a ? a->linearVelocity : VECTOR3()) - Dot(axis, b ? b->linearVelocity : VECTOR3());
        const float limit = std::max(0.0f, row.depth * step);
        // The sum over the iterations stays within the limit (kept in relativeSpeed).
        const float total = std::clamp(row.relativeSpeed + (row.target - w) * row.kInverse.m[0][0], -limit, limit);
        const float lambda = total - row.relativeSpeed;
        row.relativeSpeed = total;
        if (a)
            a->linearVelocity += axis * (lambda * a->inverseMass);
        if (b)
            b->linearVelocity -= axis * (lambda * b->inverseMass);
        break;
    }
    default:
        break;
    }
    return 0.0f;
}
