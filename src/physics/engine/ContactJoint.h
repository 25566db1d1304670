#pragma once
// A solver row: one contact or joint constraint between two bodies, with its
// effective-mass matrix in the row's own basis. Contacts from the narrow
// phase arrive as ContactResult records and are copied into a ContactRow.
//
// Arms (pointA, pointB): from each body's reference point (centre of mass,
// or a non-rigid body's frame origin) to the constrained point, world axes.
// A body that is missing or not rigid counts as static everywhere.
#include <cstdint>

#include "physics/engine/ContactResult.h"
#include "physics/engine/RigidBody.h"
#include "platform/gfx/math/Math3D.h"

class PhysicsWorld;
struct SupportSlot;

enum RowKind : int32_t
{
    ImpactContact = 1,   // resolved once when the contact is found, never iterated
    RestingContact = 2,  // support row: friction cone plus penetration correction
    BallPoint = 3,
    PointOnLine = 4,
    LinearLimit = 5,
    AngularLimit = 6,
    TwistLimit = 7,
    AngularMotor = 8,
    LinearMotor = 10,
};

struct ContactRow : ContactResult
{
    // Columns tangent 1, tangent 2, normal.
    Matrix33 basis;
    // Relative velocity along tangent 1, tangent 2 and the normal (kind 4:
    // the relative velocity with its part along the axis removed).
    VECTOR3 localRelativeVelocity;
    // Length of the local relative velocity when last measured; 0 below 1e-3.
    float relativeSpeed = 0.0f;
    float target = 0.0f;
    // Effective-mass matrix and its inverse. A twist row keeps its rotation
    // frame in K until set-up; a linear motor keeps its scalar effective
    // mass in kInverse.m[0][0].
    Matrix33 k;
    Matrix33 kInverse;
    float secondAngle = 0.0f;
    // Support rows in a stack's solve: the impulse applied so far (tangent 1,
    // tangent 2, normal), the smaller of the two frictions, and what the
    // row's depth counts more in the push (its body's points then press on
    // average at least the allowed slop).
    VECTOR3 accumulated;
    float friction = 0.0f;
    // The support slot a stack's row was made from; it keeps the row's sum
    // for the next solve.
    SupportSlot* supportSlot = nullptr;
    float levelShift = 0.0f;
    int32_t kind = ImpactContact;
    // 0 when K was singular: K inverse is zero and the row does nothing.
    int32_t valid = 0;
    // An angular limit of a joint whose bodies are held together at an
    // anchor (arms in pointA, pointB): the limit turns them about that
    // anchor instead of about their centres, which would pull the anchor
    // open. Set-up fills what one unit of angular speed change takes: an
    // impulse at the anchor and an angular impulse along the axis.
    int32_t anchored = 0;
    VECTOR3 anchorImpulse;
    float anchoredAngularImpulse = 0.0f;

    ContactRow() = default;
    explicit ContactRow(const ContactResult& contact) : ContactResult(contact) {}

    // Builds K and K inverse for the row's kind. A set flag makes that body
    // count as static (no inverse mass, no inverse inertia).
    void Setup(bool excludeA, bool excludeB);

    // Whether a support row built without forcing can be dropped because
    // both sides rest; may take a resting side out of the row instead
    // (that body then counts as absent). 1: drop.
    int32_t IsRestingPair();

    // Velocity of the point on A minus the point on B (0 for non-rigid sides).
    VECTOR3 PointVelocityDifference() const;
    // relativeVelocity, localRelativeVelocity (basis components) and
    // relativeSpeed from the current body velocities.
    void MeasureContactVelocity();
};

// Linear velocity += impulse x inverse mass; angular momentum += arm x
// impulse; angular velocity from the angular momentum. Does not wake.
void ApplyImpulseAtArm(RigidBody& body, const VECTOR3& impulse, const VECTOR3& arm);
// Angular momentum += impulse; angular velocity from it.
void ApplyAngularImpulse(RigidBody& body, const VECTOR3& impulse);

// The frame of any body the world knows, as a row-vector transform: a rigid
// body's current state, an animated body's pose, and the identity for
// anything else (the static triangles' body lives in world coordinates).
MATRIX BodyFrame(const PhysicsWorld& world, const PhysicsBody* body);
// True for an animated body record of the world's pool (in use or not).
bool IsAnimatedRecord(const PhysicsWorld& world, const PhysicsBody* body);
