#pragma once
// The record every pair test fills and the contact-constraint code reads.
// Value-initialised, so fields a producer does not write are zero.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct Geometry;
class PhysicsBody;

struct ContactResult
{
    // During the pair tests: world points on shape A and on shape B. After
    // CollideBodyGeometries: those points minus the body positions.
    VECTOR3 pointA;
    VECTOR3 pointB;
    // The relative points in each body's frame.
    VECTOR3 localPointA;
    VECTOR3 localPointB;
    VECTOR3 worldPointA;
    VECTOR3 worldPointB;
    // Friction directions; derived from the normal by the contact code.
    VECTOR3 tangent1;
    VECTOR3 tangent2;
    // Unit normal from shape B towards shape A: the way A moves to separate.
    VECTOR3 normal;
    // Velocity of A minus velocity of B at the contact (contact code).
    VECTOR3 relativeVelocity;
    int32_t materialA = 0;
    // For triangles: the material of the triangle hit.
    int32_t materialB = 0;
    float depth = 0.0f;  // penetration, positive
    int32_t contact = 0;
    // A static contact made only by surfaces the body lies behind and did
    // not come through in its last step (the far faces of a wall it ran
    // into): any other contact goes before it.
    int32_t fromBehind = 0;
    PhysicsBody* bodyA = nullptr;
    PhysicsBody* bodyB = nullptr;
    const Geometry* geometryA = nullptr;
    const Geometry* geometryB = nullptr;
};
