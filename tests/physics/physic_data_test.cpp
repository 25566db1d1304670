// CPPhysicData: the template's masses and inertia, the bodies built from
// its shapes, descriptions that cannot make a body, the holding controller,
// and copies of physical objects.
#include <gtest/gtest.h>

#include "BindingFixture.h"
#include "physics/engine/AnimatedBody.h"
#include "physics/engine/Geometry.h"

using namespace physics_test;

namespace
{
class PhysicDataTest : public BindingTest
{
};

void ExpectRow(const MATRIX& m, int row, const VECTOR3& want)
{
    EXPECT_NEAR(m.m[row][0], want.x, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][1], want.y, 1e-5f) << "row " << row;
    EXPECT_NEAR(m.m[row][2], want.z, 1e-5f) << "row " << row;
}
} // namespace

TEST_F(PhysicDataTest, MassesFollowTheWeightDivisorAndTheBoxInertiaTheLargestSize)
{
    struct Case {
        int weightDiv;
        float a, b, c, mass;
        float size1, size2, size3;  // template order
        float bodyMass, inertia;
    } cases[] = {
        // A divisor of 0 or below counts as 1.
        {0, 1, 1, 1, 20, 1, 1, 1, 20, 2.0f / 3.0f * 20},
        {-4, 1, 1, 1, 20, 1, 1, 1, 20, 2.0f / 3.0f * 20},
        {2, 1, 1, 1, 20, 1, 1, 1, 10, 2.0f / 3.0f * 10},
        {10, 2, 4, 1, 1000, 4, 2, 1, 100, 2.0f / 3.0f * 100 * 16},
    };
    ASSERT_TRUE(physics->CreateWorld());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weightDiv);
        weight_div = c.weightDiv;
        CPGameObject* object = Crate(VECTOR3(), c.mass, c.a, c.b, c.c);
        CPPhysicData* data = Drop(object);
        ASSERT_NE(data, nullptr);
        const PhysicsBodyTemplate& t = data->GetBodyTemplate();
        EXPECT_FLOAT_EQ(t.size1, c.size1);
        EXPECT_FLOAT_EQ(t.size2, c.size2);
        EXPECT_FLOAT_EQ(t.size3, c.size3);
        EXPECT_FLOAT_EQ(data->GetMass(), c.bodyMass);
        RigidBody* body = data->GetRigidBody();
        ASSERT_NE(body, nullptr);
        EXPECT_FLOAT_EQ(body->GetMass(), c.bodyMass);
        EXPECT_NEAR(body->inertia.x, c.inertia, 1e-3f);
        EXPECT_NEAR(body->inertia.y, c.inertia, 1e-3f);
        EXPECT_NEAR(body->inertia.z, c.inertia, 1e-3f);
    }
}

TEST_F(PhysicDataTest, TheCylinderInertiaTurnsAboutItsLengthAlongY)
{
    // Diameter 0.6, length 0.9, mass 15: r^2 = 0.09.
    const VECTOR3 inertia = CylinderInertia(0.6f, 0.9f, 15.0f);
    EXPECT_NEAR(inertia.y, 15.0f * 0.09f / 2.0f, 1e-5f);
    EXPECT_NEAR(inertia.x, 15.0f * 0.81f / 12.0f + 15.0f * 0.09f / 4.0f, 1e-5f);
    EXPECT_FLOAT_EQ(inertia.x, inertia.z);

    ASSERT_TRUE(physics->CreateWorld());
    CPGameObject* barrel = Keep(new CPGameObject("barrel"));
    IPPhysicsData* data = barrel->CreatePhysicsData();
    data->SetBody(0.9f, 0.6f, 0.6f, 15.0f);  // the length is the first size
    data->GetBodyTemplate().inertiaType = kInertiaCylinder;
    data->GetBodyTemplate().diameter = 0.6f;
    data->AddCylinderShape(VECTOR3(), QUATERNION(0, 0, 0, 1), 0.6f, 0.9f, 15.0f);
    RigidBody* body = Drop(barrel)->GetRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->inertia.y, inertia.y, 1e-5f);
    EXPECT_NEAR(body->inertia.x, inertia.x, 1e-5f);
}

TEST_F(PhysicDataTest, ShapesBecomeGeometriesInDescriptionOrder)
{
    ASSERT_TRUE(physics->CreateWorld());
    CPGameObject* object = Keep(new CPGameObject("prop"));
    IPPhysicsData* data = object->CreatePhysicsData();
    data->SetBody(1, 1, 1, 5);
    // A quarter turn about z: every shape turns by the conjugate of the
    // quaternion it stores (the loaders store a cylinder's conjugated, so
    // it ends up turned by the file's own value).
    const float s = std::sqrt(0.5f);
    const QUATERNION quarter(0, 0, s, s);
    data->AddBoxShape(VECTOR3(1, 2, 3), quarter, 2.0f, 4.0f, 6.0f, 5);
    data->AddCylinderShape(VECTOR3(0, 0, -1), quarter, 0.5f, 3.0f, 5);
    object->SetPosition(VECTOR3(4, 5, 6));
    physics->AddObject(object, 1, 7);
    CPPhysicData* physicData = Data(object);
    ASSERT_EQ(physicData->GetGeometries().size(), 2u);
    const Geometry& box = *physicData->GetGeometries()[0];
    const Geometry& cylinder = *physicData->GetGeometries()[1];

    EXPECT_EQ(box.GetType(), GEOMETRY_BOX);
    // Sizes 2, 6, 4 (halved): the record's second and third exchanged.
    EXPECT_FLOAT_EQ(box.halfSize.x, 1.0f);
    EXPECT_FLOAT_EQ(box.halfSize.y, 3.0f);
    EXPECT_FLOAT_EQ(box.halfSize.z, 2.0f);
    ExpectRow(box.local, 0, VECTOR3(0, -1, 0));  // the conjugate turns x to -y
    ExpectRow(box.local, 3, VECTOR3(1, 2, 3));
    EXPECT_EQ(box.GetMaterial(), 7);

    EXPECT_EQ(cylinder.GetType(), GEOMETRY_CAPSULE);
    EXPECT_FLOAT_EQ(cylinder.radius, 0.25f);
    EXPECT_FLOAT_EQ(cylinder.halfLength, 1.5f);
    ExpectRow(cylinder.local, 0, VECTOR3(0, -1, 0));
    EXPECT_EQ(cylinder.GetMaterial(), 7);
    ExpectRow(cylinder.local, 3, VECTOR3(0, 0, -1));

    // The rigid body waits for SetupRigidBody for its pose.
    RigidBody* body = physicData->GetRigidBody();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetUserData(), object);
    physicData->SetupRigidBody();
    EXPECT_FLOAT_EQ(body->GetPosition().x, 4.0f);
    EXPECT_FALSE(physicData->IsPrepared());
}

TEST_F(PhysicDataTest, ANegativeMassMakesAnAnimatedBodyAndTheParticleFlagAParticle)
{
    ASSERT_TRUE(physics->CreateWorld());
    CPGameObject* moved = Crate(VECTOR3(1, 2, 3), -5.0f);
    const float s = std::sqrt(0.5f);
    moved->SetOrientation(QUATERNION(0, 0, 2 * s, 2 * s));  // not of unit length
    physics->AddObject(moved, 1, 0);
    CPPhysicData* data = Data(moved);
    ASSERT_NE(data->GetAnimatedBody(), nullptr);
    EXPECT_EQ(data->GetRigidBody(), nullptr);
    EXPECT_FLOAT_EQ(data->GetAnimatedBody()->GetPosition().z, 3.0f);
    EXPECT_NEAR(data->GetAnimatedBody()->rotation[0].y, 1.0f, 1e-5f) << "turned by the unit quaternion";

    // Its setters move the animated body.
    moved->SetPosition(VECTOR3(7, 8, 9));
    moved->SetOrientation(QUATERNION(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(data->GetAnimatedBody()->GetPosition().x, 7.0f);
    EXPECT_NEAR(data->GetAnimatedBody()->rotation[0].x, 1.0f, 1e-5f);

    CPGameObject* grain = Crate(VECTOR3(), 1.0f);
    Data(grain)->SetParticle(true);
    physics->AddObject(grain, 1, 0);
    ASSERT_NE(Data(grain)->GetRigidBody(), nullptr);
    EXPECT_TRUE(Data(grain)->GetRigidBody()->IsParticle());
}

TEST_F(PhysicDataTest, DescriptionsThatCannotMakeABodySayOnceAndMakeNoneOrAnImmovableOne)
{
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        float mass;
        std::vector<VECTOR3> boxes;  // sizes of its box shapes
        int geometries;              // -1: no body
        bool moves;
        const char* line;
    } cases[] = {
        {"no shapes", 10, {}, -1, false, "has no collision shape"},
        {"a zero size", 10, {VECTOR3(1, 0, 1)}, -1, false, "has no size"},
        {"a negative size", 10, {VECTOR3(1, 1, -2)}, -1, false, "has no size"},
        {"a size that is no number", 10, {VECTOR3(nan, 1, 1)}, -1, false, "has no size"},
        {"one bad shape of two", 10, {VECTOR3(1, 1, 1), VECTOR3(0, 0, 0)}, 1, true, "has no size"},
        {"a mass that is no number", nan, {VECTOR3(1, 1, 1)}, 1, false, "not a number"},
        {"a mass of 0", 0, {VECTOR3(1, 1, 1)}, 1, false, nullptr},
    };
    Road(RoadMesh::Flat(20.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.reset();
        log = std::make_unique<scene_test::LogCapture>();
        ASSERT_TRUE(physics->CreateWorld());
        CPGameObject* object = Keep(new CPGameObject("bad"));
        IPPhysicsData* data = object->CreatePhysicsData();
        data->SetBody(1, 1, 1, c.mass);
        for (const VECTOR3& size : c.boxes)
            data->AddBoxShape(VECTOR3(), QUATERNION(0, 0, 0, 1), size.x, size.y, size.z, 1);
        object->SetPosition(VECTOR3(0, 0, 2));
        CPPhysicData* physicData = Drop(object);
        if (c.line) {
            EXPECT_EQ(log->Count(c.line), 1u) << log->Text();
        }
        if (c.geometries < 0) {
            EXPECT_FALSE(physicData->HasBody());
            EXPECT_EQ(log->Count("it gets no body"), 1u) << log->Text();
            continue;
        }
        ASSERT_NE(physicData->GetRigidBody(), nullptr);
        EXPECT_EQ(int(physicData->GetGeometries().size()), c.geometries);
        Steps(60);
        EXPECT_EQ(physicData->GetRigidBody()->GetPosition().z < 1.9f, c.moves);
        EXPECT_TRUE(std::isfinite(physicData->GetRigidBody()->GetPosition().z));
    }
}

TEST_F(PhysicDataTest, WhileHoldingItsControllerForcesTheHeldVelocity)
{
    ASSERT_TRUE(physics->CreateWorld());
    CPGameObject* crate = Crate(VECTOR3(0, 0, 10));
    CPPhysicData* data = Data(crate);
    Drop(crate);
    EXPECT_EQ(data->GetControllerNode(), nullptr) << "only when wanted";
    data->SetWantsController(true);
    data->SetupRigidBody();
    ControllerNode* node = data->GetControllerNode();
    ASSERT_NE(node, nullptr);
    data->SetupRigidBody();
    EXPECT_EQ(data->GetControllerNode(), node) << "one node";
    EXPECT_EQ(node->period, 1);

    data->Hold(VECTOR3(0, 0, 2), VECTOR3(3, 0, 0));
    Steps(20);
    RigidBody* body = data->GetRigidBody();
    // The controller runs every second sub-step and sets the velocity
    // before gravity acts on it: x keeps the held value.
    EXPECT_NEAR(body->GetLinearVelocity().x, 3.0f, 1e-4f);
    EXPECT_NEAR(body->GetAngularMomentum().z, 2.0f, 1e-3f);
    data->StopHolding();
    const float x = body->GetPosition().x;
    Steps(20);
    EXPECT_GT(body->GetPosition().x, x) << "it keeps going on its own";
    EXPECT_LT(body->GetLinearVelocity().z, -1.0f) << "and falls";
}

TEST_F(PhysicDataTest, ACopyOfAPhysicalObjectGetsItsOwnBodies)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(40.0f));
    CPGameObject* prototype = Crate(VECTOR3(0, 0, 3));
    CPPhysicData* original = Drop(prototype);

    CPGameObject* copy = Keep(new CPGameObject("copy"));
    copy->CopyFrom(prototype);
    CPPhysicData* copied = Data(copy);
    ASSERT_NE(copied, nullptr) << "the copy's data is physics data too";
    EXPECT_NE(copied, original);
    EXPECT_FALSE(copied->HasBody()) << "bodies are never copied";
    EXPECT_EQ(copied->GetOwner(), copy);
    EXPECT_FLOAT_EQ(copied->GetMass(), original->GetMass());
    ASSERT_EQ(copied->GetShapes().size(), 1u);

    copy->SetPosition(VECTOR3(5, 0, 1));
    Drop(copy);
    ASSERT_NE(copied->GetRigidBody(), nullptr);
    EXPECT_NE(copied->GetRigidBody(), original->GetRigidBody());
    EXPECT_EQ(copied->GetRigidBody()->GetUserData(), copy);
    Steps(120);
    EXPECT_NEAR(copy->GetPosition().x, 5.0f, 0.01f);
    EXPECT_NEAR(prototype->GetPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(copy->GetPosition().z, 0.0f, 0.02f);
    EXPECT_NEAR(prototype->GetPosition().z, 0.0f, 0.02f);
}
