#pragma once
// Pair tests involving spheres and capsules. A capsule's axis is the y row
// of its world transform, its end points the centre -/+ half length along it.
// Every test writes point A, point B, the normal (from B towards A), the
// depth and the contact flag; pairs in the other order are swapped by
// CollideShapes.
#include "platform/gfx/math/Math3D.h"

struct ContactResult;
struct Geometry;
struct WorldTriangle;

struct SegmentPoints
{
    VECTOR3 onP;  // p1 + s d1
    VECTOR3 onQ;  // q1 + t d2
    float s = 0.0f;
    float t = 0.0f;
    float distance = 0.0f;
    bool interior = false;  // 0 <= s < 1 and 0 <= t < 1
};

// Closest points of the lines through two segments (unclamped). False, with
// the interior flag cleared, for a degenerate segment or parallel lines.
bool SegmentClosestPoints(const VECTOR3& p1, const VECTOR3& p2, const VECTOR3& q1, const VECTOR3& q2,
                          SegmentPoints& out);

void CollideBoxSphere(ContactResult& result, const Geometry& box, const MATRIX& boxWorld, const Geometry& sphere,
                      const MATRIX& sphereWorld);
void CollideBoxCapsule(ContactResult& result, const Geometry& box, const MATRIX& boxWorld, const Geometry& capsule,
                       const MATRIX& capsuleWorld);
void CollideSphereSphere(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                         const MATRIX& worldB);
void CollideCapsuleSphere(ContactResult& result, const Geometry& capsule, const MATRIX& capsuleWorld,
                          const Geometry& sphere, const MATRIX& sphereWorld);
void CollideCapsuleCapsule(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                           const MATRIX& worldB);

// One triangle; `result.depth` holds the depth to beat on entry. True when
// the result took a contact.
bool SphereTriangleTest(ContactResult& result, const VECTOR3& centre, float radius, const WorldTriangle& tri);
bool CapsuleTriangleTest(ContactResult& result, const VECTOR3& centre, const VECTOR3& axis, float radius,
                         float halfLength, const WorldTriangle& tri);

void CollideSphereTriangleSet(ContactResult& result, const Geometry& sphere, const MATRIX& world, const Geometry& set);
void CollideCapsuleTriangleSet(ContactResult& result, const Geometry& capsule, const MATRIX& world,
                               const Geometry& set);
