#include "physics/engine/Joint.h"

#include <algorithm>
#include <cmath>

#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"
#include "physics/engine/StackGroup.h"

using namespace shapemath;

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Largest slider limit error taken in one row.
constexpr float kMaxLinearLimitError = 0.05f;

float SafeAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }

VECTOR3 BodyPosition(const PhysicsBody* body)
{
    return body ? Origin(body->GetWorldMatrix()) : VECTOR3();
}

// Rotation about a unit axis as row-vector rows, and applied to a vector.
Matrix33 AxisRotation(const VECTOR3& axis, float angle)
{
    MATRIX m;
    MatrixRotationAxis(&m, &axis, angle);
    // Column-vector form: out = M v with M[i][j] = m.m[j][i].
    Matrix33 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

// The body's stacks are solved together with the joint group: a body on the
// ground gets its support rows now (forced), a stack group is queued for the
// group solve.
void LinkStackToJointSolve(PhysicsWorld& world, RigidBody& body)
{
    StackNode* node = body.stackNode;
    if (!node || !node->group)
        return;
    if (node->group->groundMarker)
    {
        BuildSupportRows(body, true);
        return;
    }
    WorkList<void*>& linked = world.LinkedStackArray();
    for (int32_t i = 0; i < linked.Size(); ++i)
        if (linked[i] == node->group)
            return;
    node->group->handled = 1;
    linked.Push(node->group);
}
}  // namespace

RigidBody* Joint::RigidB() const { return bodyB ? bodyB->AsRigid() : nullptr; }

void Joint::SetEnabled(bool on)
{
    enabled = on ? 1 : 0;
    bodyA->WakeGroup();
}

void Joint::SetLimit(float lowerBound, float upperBound)
{
    bodyA->WakeGroup();
    limit.lower = std::min(lowerBound, upperBound);
    limit.upper = std::max(lowerBound, upperBound);
    limitEnabled = 1;
}

void Joint::SetTwistLimit(float bound)
{
    bodyA->WakeGroup();
    twist.bound = std::fabs(bound);
    twist.enabled = 1;
}

void Joint::SetMotor(float targetSpeed, float maxForce)
{
    bodyA->WakeGroup();
    motor.enabled = 1;
    motor.targetSpeed = targetSpeed;
    motor.maxForce = maxForce;
}

MATRIX Joint::FrameB() const
{
    if (!bodyB)
        return localFrameB;
    return Compose(localFrameB, bodyB->GetWorldMatrix());
}

void Joint::UpdateFrames()
{
    worldFrameA = Compose(localFrameA, bodyA->GetWorldMatrix());
    worldFrameB = FrameB();
    const VECTOR3 xA = Row(worldFrameA, 0), xB = Row(worldFrameB, 0);
    const VECTOR3 yA = Row(worldFrameA, 1), yB = Row(worldFrameB, 1);
    switch (kind)
    {
    case JOINT_HINGE:
    {
        limit.axis = Normalized(yA + yB);
        const float c = Dot(xA, xB);
        if (std::fabs(c - 1.0f) < 1e-6f)
            angle = signedAngle = 0.0f;
        else if (std::fabs(c + 1.0f) < 1e-6f)
        {
            angle = kPi;
            signedAngle = kPi;  // the half turn belongs to (-pi, pi]
        }
        else
        {
            // xB x xA points along the axis when A has turned positively.
            const VECTOR3 k = Normalized(Cross(xB, xA));
            const float a = SafeAcos(c);
            if (Dot(k, limit.axis) > 0.0f)
                angle = signedAngle = a;
            else
            {
                angle = kTwoPi - a;
                signedAngle = -a;
            }
        }
        break;
    }
    case JOINT_BALL:
    {
        const float c = Dot(xA, xB);
        if (std::fabs(c - 1.0f) < 1e-6f)
        {
            angle = 0.0f;
            limit.axis = yA;
        }
        else if (std::fabs(c + 1.0f) < 1e-6f)
        {
            angle = kPi;
            limit.axis = yA;
        }
        else
        {
            // Turning A positively about this axis opens the swing.
            limit.axis = Normalized(Cross(xB, xA));
            angle = SafeAcos(c);
        }
        break;
    }
    case JOINT_SLIDER:
        limit.axis = Normalized(yA + yB);
        angle = Dot(Origin(worldFrameA) - Origin(worldFrameB), yB);
        break;
    default:
        break;
    }
}

void Joint::UpdateAnchors()
{
    const MATRIX worldA = bodyA->GetWorldMatrix();
    for (int i = 0; i < anchorCount; ++i)
        anchorsA[i].world = ToWorld(worldA, anchorsA[i].local);
    if (kind == JOINT_SLIDER)
        return;
    for (int i = 0; i < anchorCount; ++i)
        anchorsB[i].world = bodyB ? ToWorld(bodyB->GetWorldMatrix(), anchorsB[i].local) : anchorsB[i].local;
}

void AppendJointRowFor(PhysicsWorld& world, Joint& joint, ContactRow& row)
{
    row.bodyA = joint.bodyA;
    row.bodyB = joint.bodyB;
    row.Setup(false, false);
    AppendJointRow(world, row);
}

void Joint::BuildRows(PhysicsWorld& w)
{
    const VECTOR3 positionA = BodyPosition(bodyA);
    const RigidBody* rigidB = RigidB();
    const VECTOR3 positionB = BodyPosition(bodyB);
    if (kind == JOINT_BALL || kind == JOINT_HINGE)
    {
        for (int i = 0; i < anchorCount; ++i)
        {
            ContactRow row;
            row.kind = BallPoint;
            row.pointA = anchorsA[i].world - positionA;
            row.pointB = rigidB ? anchorsB[i].world - positionB : anchorsB[i].world;
            if (!rigidB)
                row.worldPointB = anchorsB[i].world;
            row.worldPointA = anchorsA[i].world - anchorsB[i].world;
            const float sq = LengthSq(row.worldPointA);
            row.depth = sq < 1e-6f ? 0.0f : std::sqrt(sq);
            AppendJointRowFor(w, *this, row);
        }
    }
    else if (kind == JOINT_SLIDER)
    {
        const VECTOR3 originB = Origin(worldFrameB), yB = Row(worldFrameB, 1);
        for (int i = 0; i < anchorCount; ++i)
        {
            const VECTOR3 p = originB + yB * Dot(anchorsA[i].world - originB, yB);
            anchorsB[i].world = p;
            ContactRow row;
            row.kind = PointOnLine;
            row.pointA = anchorsA[i].world - positionA;
            row.pointB = rigidB ? p - positionB : p;
            row.worldPointA = anchorsA[i].world - p;
            row.target = Length(row.worldPointA);
            row.worldPointB = yB;
            AppendJointRowFor(w, *this, row);
        }
    }
    if (limitEnabled || twist.enabled)
        BuildLimitRows(w);
    if (bodyA->stackNode)
        LinkStackToJointSolve(w, *bodyA);
    if (RigidBody* b = RigidB(); b && b->stackNode)
        LinkStackToJointSolve(w, *b);
    if (motor.enabled)
        motor.BuildRow(w, *this);
}

void Joint::BuildLimitRows(PhysicsWorld& w)
{
    if (kind == JOINT_BALL || kind == JOINT_HINGE)
    {
        if (limitEnabled)
            limit.BuildAngularRow(w, *this);
        else
            limit.active = 0;
        if (kind == JOINT_BALL && twist.enabled)
            BuildTwistRow(w);
    }
    else if (kind == JOINT_SLIDER)
    {
        if (limitEnabled)
            limit.BuildLinearRow(w, *this);
        else
            limit.active = 0;
    }
}

void JointLimit::BuildAngularRow(PhysicsWorld& world, Joint& joint)
{
    const float measured = (lower > 0.0f || joint.kind == JOINT_BALL) ? joint.angle : joint.signedAngle;
    active = 0;
    if (measured < lower)
    {
        side = 1;
        error = measured - lower;
    }
    else if (measured > upper)
    {
        side = 0;
        error = measured - upper;
    }
    else
        return;
    active = 1;
    ContactRow row;
    row.kind = AngularLimit;
    row.localPointB = axis;
    row.depth = error;
    // Ball and hinge joints hold their bodies together at the anchor: the
    // limit turns them about it (a hinge about its axis, through the point
    // of the axis nearest body A's centre).
    if (joint.anchorCount > 0)
    {
        const RigidBody* rigidB = joint.RigidB();
        const VECTOR3 centreA = BodyPosition(joint.bodyA);
        VECTOR3 pivot = joint.anchorsA[0].world;
        if (joint.kind == JOINT_HINGE)
            pivot = pivot + axis * Dot(centreA - pivot, axis);
        row.anchored = 1;
        row.pointA = pivot - centreA;
        row.pointB = rigidB ? pivot - BodyPosition(joint.bodyB) : pivot;
    }
    AppendJointRowFor(world, joint, row);
}

void JointLimit::BuildLinearRow(PhysicsWorld& world, Joint& joint)
{
    const VECTOR3 originA = Origin(joint.worldFrameA), originB = Origin(joint.worldFrameB);
    const VECTOR3 yB = Row(joint.worldFrameB, 1);
    const float s = Dot(originA - originB, yB);
    float e, sign;
    if (s > upper)
    {
        side = 0;
        e = s - upper;
        sign = 1.0f;
    }
    else if (s < lower)
    {
        side = 1;
        e = lower - s;
        sign = -1.0f;
    }
    else
    {
        active = 0;
        return;
    }
    active = 1;
    error = e;
    ContactRow row;
    row.kind = LinearLimit;
    row.depth = std::min(e, kMaxLinearLimitError);
    row.pointA = originA - BodyPosition(joint.bodyA);
    row.pointB = joint.RigidB() ? originB - BodyPosition(joint.bodyB) : originB;
    row.worldPointB = yB * sign;
    AppendJointRowFor(world, joint, row);
}

void Joint::BuildTwistRow(PhysicsWorld& w)
{
    const VECTOR3 zA = Row(worldFrameA, 2), zB = Row(worldFrameB, 2), xB = Row(worldFrameB, 0);
    // The swing undone: turn A's z back about the swing axis.
    const Matrix33 q = AxisRotation(limit.axis, -angle);
    const VECTOR3 z = q.Apply(zA);
    const float f = Dot(zB, z);
    float g;
    if (std::fabs(f - 1.0f) < 1e-6f)
        g = 0.0f;
    else if (std::fabs(f + 1.0f) < 1e-6f)
        g = kPi;
    else
    {
        // Positive when A has turned positively about x relative to B.
        const float a = SafeAcos(f);
        g = Dot(Cross(zB, z), xB) >= 0.0f ? a : -a;
    }
    float error;
    if (g > twist.bound)
        error = g - twist.bound;
    else if (g < -twist.bound)
        error = g + twist.bound;
    else
    {
        twist.active = 0;
        return;
    }
    twist.active = 1;
    twist.error = error;
    ContactRow row;
    row.kind = TwistLimit;
    row.localPointA = Row(worldFrameA, 0);
    row.localPointB = xB;
    row.depth = error;
    row.secondAngle = error;
    row.k = q;
    row.basis = q;  // the frame, kept for the solver after set-up
    AppendJointRowFor(w, *this, row);
}

void JointMotor::BuildRow(PhysicsWorld& world, Joint& joint)
{
    if (joint.limitEnabled && joint.limit.active)
    {
        // Never drive further into the violated side.
        if ((joint.limit.side == 0 && targetSpeed > 0.0f) || (joint.limit.side == 1 && targetSpeed < 0.0f))
            return;
    }
    ContactRow row;
    if (joint.kind == JOINT_HINGE)
        row.kind = AngularMotor;
    else if (joint.kind == JOINT_SLIDER)
        row.kind = LinearMotor;
    else
        return;
    row.target = targetSpeed;
    row.depth = maxForce;
    row.localPointB = Row(joint.worldFrameB, 1);
    row.localPointA = Row(joint.worldFrameA, 1);
    AppendJointRowFor(world, joint, row);
}

void Joint::ApplyDamping()
{
    RigidBody* b = RigidB();
    VECTOR3 r;
    if (kind == JOINT_BALL)
        r = bodyA->angularVelocity - (b ? b->angularVelocity : VECTOR3());
    else if (kind == JOINT_HINGE)
    {
        const MATRIX frameA = Compose(localFrameA, bodyA->GetWorldMatrix());
        const MATRIX frameB = FrameB();
        const VECTOR3 k = Normalized(Row(frameA, 1) + Row(frameB, 1));
        r = k * Dot(bodyA->angularVelocity, k) - (b ? k * Dot(b->angularVelocity, k) : VECTOR3());
    }
    else
        return;
    bodyA->constraintTorque -= r * damping;
    if (b)
        b->constraintTorque += r * damping;
}
