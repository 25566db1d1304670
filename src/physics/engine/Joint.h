#pragma once
// A joint between a rigid body A and a body B (rigid, animated, or none: the
// world): a ball joint with swing and twist limits, a hinge, or a slider,
// each with an optional limit, a velocity motor, angular damping and
// controller nodes of its own. Every sub-step a joint recomputes its world
// frames, its angle or slider position and its anchors, and emits solver
// rows (ContactRow) of the point, limit and motor kinds.
//
// Frames are row-vector transforms: rows 0-2 the x, y, z axes, row 3 the
// origin. The joint's axis is the frames' y axis. Angles grow when A turns
// positively about the axis relative to B, which is the sense in which the
// limit and motor rows drive them.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class PhysicsBody;
class PhysicsWorld;
class RigidBody;
struct ControllerNode;
struct ContactRow;
struct JointGroup;

enum JointKind : int32_t
{
    JOINT_BALL = 0,
    JOINT_HINGE = 2,
    JOINT_SLIDER = 3,
};

struct Joint;

struct JointLimit
{
    int32_t active = 0;
    VECTOR3 axis;
    float error = 0.0f;
    int32_t side = 0;  // violated side: 0 upper, 1 lower
    float upper = 0.0f;
    float lower = 0.0f;

    // Hinge and ball limits on the joint angle; one AngularLimit row when violated.
    void BuildAngularRow(PhysicsWorld& world, Joint& joint);
    // Slider limits on the position along the axis; one LinearLimit row when violated.
    void BuildLinearRow(PhysicsWorld& world, Joint& joint);
};

struct JointTwistLimit
{
    int32_t active = 0;
    int32_t enabled = 0;
    float error = 0.0f;
    float bound = 0.0f;  // radians either way
};

struct JointMotor
{
    int32_t enabled = 0;
    float targetSpeed = 0.0f;  // rad/s (hinge) or m/s (slider), A relative to B
    float maxForce = 0.0f;     // torque for a hinge; 0 gives no drive

    void BuildRow(PhysicsWorld& world, Joint& joint);
};

struct JointAnchor
{
    VECTOR3 local;
    VECTOR3 world;
};

constexpr int kMaxJointAnchors = 2;

struct Joint
{
    MATRIX localFrameA;
    MATRIX localFrameB;  // world coordinates without body B
    MATRIX worldFrameA;
    MATRIX worldFrameB;
    RigidBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
    int32_t anchorCount = 0;
    JointAnchor anchorsA[kMaxJointAnchors];
    JointAnchor anchorsB[kMaxJointAnchors];
    int32_t enabled = 1;
    int32_t iterations = -1;  // -1: the solver's default
    // Ball, hinge: the joint angle (hinge in [0, 2 pi)); slider: the position.
    float angle = 0.0f;
    float signedAngle = 0.0f;  // hinge: (-pi, pi]
    float damping = 0.0f;
    JointLimit limit;
    int32_t limitEnabled = 0;
    JointTwistLimit twist;
    JointMotor motor;
    int32_t kind = JOINT_BALL;
    int32_t allowContacts = 0;  // contacts between the two bodies are kept
    Joint* next = nullptr;      // next joint of the same group
    Joint* nextOfA = nullptr;   // next joint in body A's list
    Joint* nextOfB = nullptr;   // next joint in body B's list
    JointGroup* group = nullptr;
    ControllerNode* controllers = nullptr;

    // --- parameters (the setters wake the joint's bodies) ---
    void SetEnabled(bool on);
    void SetIterations(int32_t n) { iterations = n; }
    void SetDamping(float coefficient) { damping = coefficient; }
    // Hinge and ball: angle bounds (radians); slider: position bounds.
    void SetLimit(float lowerBound, float upperBound);
    void DisableLimit() { limitEnabled = 0; }
    // Ball: twist about the x axis within +/- bound.
    void SetTwistLimit(float bound);
    void SetMotor(float targetSpeed, float maxForce);
    void DisableMotor() { motor.enabled = 0; }
    // Keeps the contacts between the joined bodies (dropped by default).
    void SetAllowContacts(bool on) { allowContacts = on ? 1 : 0; }

    // --- sub-step ---
    // World frames, angle, signed angle and limit axis.
    void UpdateFrames();
    // World frame B: B's current pose times local frame B; local frame B
    // itself without body B.
    MATRIX FrameB() const;
    void UpdateAnchors();
    // Anchor rows, limit rows, stack links and the motor row.
    void BuildRows(PhysicsWorld& world);
    void BuildLimitRows(PhysicsWorld& world);
    void BuildTwistRow(PhysicsWorld& world);
    // Damping torques, before the forces are integrated.
    void ApplyDamping();

    RigidBody* RigidB() const;
};

// Fills a row's bodies and appends it after its set-up.
void AppendJointRowFor(PhysicsWorld& world, Joint& joint, ContactRow& row);
