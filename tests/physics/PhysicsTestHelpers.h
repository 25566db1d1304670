#pragma once

// Small builders and checks shared by the physics tests.

#include <gtest/gtest.h>

#include <vector>

#include "physics/engine/Geometry.h"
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
