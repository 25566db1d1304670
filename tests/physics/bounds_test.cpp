// Body bounds: the fitted root geometry, sensor rays and the world box.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "physics/engine/PhysicsWorld.h"

namespace
{
struct WorldDeleter
{
    void operator()(PhysicsWorld* w) const { DestroyPhysicsWorld(w); }
};
using WorldPtr = std::unique_ptr<PhysicsWorld, WorldDeleter>;

WorldPtr MakeWorld() { return WorldPtr(CreatePhysicsWorld(nullptr, nullptr, nullptr)); }

MATRIX Placement(const QUATERNION& q, const VECTOR3& t)
{
    MATRIX m;
    MatrixRotationQuaternion(&m, &q);
    m._41 = t.x;
    m._42 = t.y;
    m._43 = t.z;
    return m;
}

QUATERNION AxisAngle(VECTOR3 axis, float angle)
{
    QUATERNION q;
    QuaternionRotationAxis(&q, &axis, angle);
    return q;
}

void ExpectBox(const PhysicsBody* b, const VECTOR3& lo, const VECTOR3& hi, float tol = 1e-5f)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(b->worldMin[i], lo[i], tol) << "axis " << i;
        EXPECT_NEAR(b->worldMax[i], hi[i], tol) << "axis " << i;
    }
}
}  // namespace

TEST(BodyBounds, RotatedBoxBoundsHoldEveryCornerTightly)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    WorldPtr world = MakeWorld();
    for (int trial = 0; trial < 200; ++trial)
    {
        RigidBody* body = world->CreateRigidBody();
        ASSERT_NE(body, nullptr);
        Geometry* box = body->CreateGeometry();
        const VECTOR3 size(0.2f + 2 * std::fabs(unit(rng)), 0.2f + 2 * std::fabs(unit(rng)),
                           0.2f + 2 * std::fabs(unit(rng)));
        box->SetBox(size);
        box->SetLocalTransform(Placement(AxisAngle(VECTOR3(unit(rng), unit(rng), unit(rng) + 1.5f), unit(rng) * 3),
                                         VECTOR3(unit(rng), unit(rng), unit(rng))));
        body->SetPosition(VECTOR3(unit(rng) * 10, unit(rng) * 10, unit(rng) * 10));
        body->SetOrientation(AxisAngle(VECTOR3(unit(rng) + 1.5f, unit(rng), unit(rng)), unit(rng) * 3));
        body->UpdateBounds();

        const MATRIX world4 = box->local * body->GetWorldMatrix();
        VECTOR3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
        for (int c = 0; c < 8; ++c)
        {
            const VECTOR3 local((c & 1 ? 0.5f : -0.5f) * size.x, (c & 2 ? 0.5f : -0.5f) * size.y,
                                (c & 4 ? 0.5f : -0.5f) * size.z);
            VECTOR3 corner;
            Vec3TransformCoord(&corner, &local, &world4);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_GE(corner[i], body->worldMin[i] - 1e-5f);
                EXPECT_LE(corner[i], body->worldMax[i] + 1e-5f);
                lo[i] = std::min(lo[i], corner[i]);
                hi[i] = std::max(hi[i], corner[i]);
            }
        }
        ExpectBox(body, lo, hi);
        world->FreeBody(body);
    }
}

TEST(BodyBounds, RootGeometryFollowsTheGeometryList)
{
    WorldPtr world = MakeWorld();

    // One offset, rotated box: the root becomes that box.
    RigidBody* single = world->CreateRigidBody();
    Geometry* box = single->CreateGeometry();
    box->SetBox(2, 4, 6);
    box->SetLocalTransform(Placement(AxisAngle(VECTOR3(0, 0, 1), MATH_PI / 2), VECTOR3(1, 0, 0)));
    single->UpdateBounds();
    EXPECT_EQ(single->root.local, box->local);
    ExpectBox(single, VECTOR3(-1, -1, -3), VECTOR3(3, 1, 3));

    // One capsule: an axis-aligned box around it.
    RigidBody* capsule = world->CreateRigidBody();
    capsule->CreateGeometry()->SetCylinder(1, 4);
    capsule->UpdateBounds();
    ExpectBox(capsule, VECTOR3(-0.5f, -2.5f, -0.5f), VECTOR3(0.5f, 2.5f, 0.5f));

    // Two boxes side by side: one box spanning both.
    RigidBody* pair = world->CreateRigidBody();
    Geometry* left = pair->CreateGeometry();
    Geometry* right = pair->CreateGeometry();
    left->SetLocalPosition(-1, 0, 0);
    right->SetLocalPosition(1, 0, 0.5f);
    pair->SetPosition(VECTOR3(10, 0, 0));
    pair->UpdateBounds();
    ExpectBox(pair, VECTOR3(8.5f, -0.5f, -0.5f), VECTOR3(11.5f, 0.5f, 1.0f));

    // Sensor rays widen the box to both ends of every ray.
    RigidBody* probe = world->CreateRigidBody();
    probe->CreateGeometry()->SetBox(2, 2, 2);
    probe->CreateSensor()->SetRay(VECTOR3(0.5f, 0, 0), VECTOR3(0, 0, -3));
    probe->UpdateBounds();
    ExpectBox(probe, VECTOR3(-1, -1, -3), VECTOR3(1, 1, 1));

    // An empty list keeps the previous bounding box.
    RigidBody* empty = world->CreateRigidBody();
    empty->root.SetBox(3, 3, 3);
    empty->UpdateBounds();
    ExpectBox(empty, VECTOR3(-1.5f, -1.5f, -1.5f), VECTOR3(1.5f, 1.5f, 1.5f));
}

TEST(BodyBounds, AnimatedBodyBoundsMoveWithItsSetter)
{
    WorldPtr world = MakeWorld();
    AnimatedBody* body = world->CreateAnimatedBody();
    body->CreateGeometry()->SetBox(2, 2, 2);
    body->UpdateBounds();
    body->SetOrientation(AxisAngle(VECTOR3(0, 0, 1), MATH_PI / 4));
    body->SetPosition(VECTOR3(5, 0, 0));
    EXPECT_TRUE(body->HasMoved());
    const float e = std::sqrt(2.0f);
    ExpectBox(body, VECTOR3(5 - e, -e, -1), VECTOR3(5 + e, e, 1));
    world->Step(1.0f / 60.0f, 1, nullptr);
    EXPECT_FALSE(body->HasMoved());
    EXPECT_EQ(body->GetPointVelocity(VECTOR3(1, 1, 1)), VECTOR3());
}
