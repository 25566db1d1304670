#pragma once
// A ray fixed to a body (a wheel probe). During the narrow phase of a
// sub-step each sensor is tested against what its body meets and keeps the
// single best hit: the length of ray that lies beyond the surface it hits.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct Geometry;
struct WorldTriangle;
class PhysicsBody;

// Where the segment o + t d (t from 0 to 1) crosses a triangle: its t and
// d . n. False when the segment runs parallel to the plane (|d . n| below
// 1e-12), ends before it or passes outside the triangle.
bool SegmentCrossesTriangle(const VECTOR3& o, const VECTOR3& d, const WorldTriangle& tri, float& t, float& dn);
// The same test, in the same arithmetic, of a triangle whose plane (unit
// normal, distance), bounds (minimum x, y, z, then maximum) and corners'
// numbers (into vertices of four floats) are known, with what a crossing
// nearer than `before` (a fraction of the segment) needs asked first: where
// the segment crosses the plane, and whether that point lies within the
// bounds (with a margin far above the rounding of the inside test). Most
// triangles near a ray are passed over without their corners being read. A
// corner number outside the vertices makes no crossing.
bool SegmentCrossesPreparedTriangle(const VECTOR3& o, const VECTOR3& d, const VECTOR3& normal, float planeDistance,
                                    const float* bounds, const int32_t* vertexIndex, const float* vertices,
                                    int32_t vertexCount, float before, float& t, float& dn);

struct Sensor
{
    VECTOR3 origin;     // start of the ray, owner body frame
    VECTOR3 ray;        // the whole ray (direction times length), owner body frame
    VECTOR3 direction;  // unit ray, zero when the ray is shorter than 1e-3
    float length = 0.0f;
    // The best hit of this sub-step. The normal faces the ray.
    VECTOR3 hitNormal;
    VECTOR3 hitPoint;  // world coordinates
    float hitValue = 0.0f;  // length of ray beyond the hit point; 0 = no hit
    int32_t hitMaterial = 0;
    PhysicsBody* hitBody = nullptr;  // null for the static triangles
    Sensor* next = nullptr;          // next sensor of the same body

    void SetRay(const VECTOR3& rayOrigin, const VECTOR3& wholeRay);
    const VECTOR3& GetOrigin() const { return origin; }
    const VECTOR3& GetDirection() const { return direction; }
    const VECTOR3& GetRay() const { return ray; }
    float GetLength() const { return length; }
    float GetHitValue() const { return hitValue; }
    const VECTOR3& GetHitPoint() const { return hitPoint; }
    const VECTOR3& GetHitNormal() const { return hitNormal; }
    int32_t GetHitMaterial() const { return hitMaterial; }
    PhysicsBody* GetHitBody() const { return hitBody; }
    void ClearHit()
    {
        hitValue = 0.0f;
        hitBody = nullptr;
    }

    // Every sensor from `first` on against the geometry list headed by a
    // body's root geometry (listCount entries), placed by bodyWorld.
    static void Test(Sensor* first, const MATRIX& ownerWorld, const Geometry& root, const MATRIX& bodyWorld,
                     PhysicsBody* reportBody);
    // Every sensor from `first` on against one geometry whose world transform
    // is given (the static triangle set).
    static void TestSingle(Sensor* first, const MATRIX& ownerWorld, const Geometry& geometry,
                           const MATRIX& geometryWorld, PhysicsBody* reportBody);

    // The shape test of one world ray against one geometry; fills value,
    // normal, point (world) and material of `out` when it hits. Only boxes
    // and triangle sets can be hit.
    static bool RayTest(const VECTOR3& worldOrigin, const VECTOR3& worldRay, float rayLength, const Geometry& geometry,
                        const MATRIX& geometryWorld, Sensor& out);
};
