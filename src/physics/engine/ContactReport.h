#pragma once
// What the contact callback receives. The narrow phase keeps one record for
// body pairs and one for static contacts and reuses them for every call, so a
// callback copies what it keeps.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct Geometry;
class PhysicsBody;

struct ContactReport
{
    PhysicsBody* bodyA = nullptr;
    // Body pairs: body B. Static contacts: null (see staticGeometry).
    PhysicsBody* bodyB = nullptr;
    // Static contacts: the triangle-set geometry hit; null for body pairs.
    const Geometry* staticGeometry = nullptr;
    int32_t kindA = 0;  // 1 rigid, 2 animated
    int32_t kindB = 0;  // 1 rigid, 2 animated, 0 for the static triangles
    const Geometry* geometryA = nullptr;
    const Geometry* geometryB = nullptr;  // null for static contacts
    // Both 666 when the pair's collision-group value is exactly 10.
    int32_t materialA = 0;
    int32_t materialB = 0;
    VECTOR3 localPointA;
    VECTOR3 localPointB;
    VECTOR3 worldPointA;
    VECTOR3 worldPointB;
    VECTOR3 relativeVelocity;
    VECTOR3 normal;
};

// Body-pair kinds; the static side reports kind 0.
constexpr int32_t kReportKindRigid = 1;
constexpr int32_t kReportKindAnimated = 2;
constexpr int32_t kReportMaterialMarked = 666;
