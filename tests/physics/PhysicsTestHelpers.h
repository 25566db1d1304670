#pragma once

// Small builders and checks shared by the physics tests.

#include <gtest/gtest.h>

#include <vector>

#include "physics/engine/Geometry.h"
#include "physics/engine/PhysicsWorld.h"
#include "platform/gfx/math/Math3D.h"

// A transform rotated about an axis and placed at (x, y, z).
inline MATRIX Pose(float x, float y, float z, const VECTOR3& axis = VECTOR3(0, 0, 1), float degrees = 0)
{
    MATRIX m;
    MatrixRotationAxis(&m, &axis, ToRadian(degrees));
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

inline void ExpectVec(const VECTOR3& v, const VECTOR3& want, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, want.x, eps);
    EXPECT_NEAR(v.y, want.y, eps);
    EXPECT_NEAR(v.z, want.z, eps);
}

// A root geometry heading a list built from the given entries.
inline void Link(Geometry& root, const std::vector<Geometry*>& entries)
{
    root.next = nullptr;
    root.listCount = 0;
    Geometry* last = nullptr;
    for (Geometry* g : entries)
    {
        g->next = nullptr;
        (last ? last->next : root.next) = g;
        last = g;
        ++root.listCount;
    }
}

// A new body of one box of the given full sizes and mass (a uniform box's
// inertia), placed and turned, its bounds made.
inline RigidBody* AddBoxBody(PhysicsWorld& world, const VECTOR3& size, const VECTOR3& at,
                             const QUATERNION& q = QUATERNION(0, 0, 0, 1), float mass = 1.0f)
{
    RigidBody* body = world.CreateRigidBody();
    Geometry* g = body->CreateGeometry();
    g->SetBox(size);
    body->SetMass(mass);
    body->SetInertia(VECTOR3(mass * (size.y * size.y + size.z * size.z) / 12.0f,
                             mass * (size.x * size.x + size.z * size.z) / 12.0f,
                             mass * (size.x * size.x + size.y * size.y) / 12.0f));
    body->SetPosition(at);
    body->SetOrientation(q);
    body->UpdateBounds();
    return body;
}
