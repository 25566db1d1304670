#include <gtest/gtest.h>

#include <memory>

#include "core/Settings.h"
#include "scene/GameObject.h"
#include "scene/PhysicsData.h"

namespace
{
class PhysicsDataTest : public ::testing::Test
{
protected:
    void TearDown() override { weight_div = m_saved; }
    int m_saved = weight_div;
};

TEST_F(PhysicsDataTest, TheTemplateTakesSizesInItsOwnOrderAndDividesTheMass)
{
    struct Case {
        int divisor;
        float mass;
    };
    for (const Case c : {Case{10, 100.0f}, Case{0, 1000.0f}, Case{-3, 1000.0f}}) {
        weight_div = c.divisor;
        CPGameObject owner("car");
        IPPhysicsData* data = owner.CreatePhysicsData();
        data->GetBodyTemplate().words[0] = 99;
        data->SetBody(2, 4, 1, 1000);
        const PhysicsBodyTemplate& body = data->GetBodyTemplate();
        EXPECT_EQ(body.inertiaType, kInertiaBox);
        EXPECT_EQ(body.words[0], 0u);
        EXPECT_EQ(body.size1, 4.0f);
        EXPECT_EQ(body.size2, 2.0f);
        EXPECT_EQ(body.size3, 1.0f);
        EXPECT_EQ(body.mass, c.mass) << "divisor " << c.divisor;
        EXPECT_EQ(data->GetOwner(), &owner);
    }
}

TEST_F(PhysicsDataTest, ShapesKeepWhatTheLoaderGave)
{
    weight_div = 2;
    CPGameObject owner("barrel");
    IPPhysicsData* data = owner.CreatePhysicsData();
    const QUATERNION q(0, 0, 0.6f, 0.8f);
    data->AddBoxShape(VECTOR3(1, 2, 3), q, 4, 5, 6, 8);
    data->AddCylinderShape(VECTOR3(0, 0, 1), q, 0.5f, 3, 4);
    ASSERT_EQ(data->GetShapes().size(), 2u);
    const PhysicsShapeTemplate& box = data->GetShapes()[0];
    EXPECT_EQ(box.kind, kPhysicsShapeBox);
    EXPECT_EQ(box.offset, VECTOR3(1, 2, 3));
    EXPECT_EQ(box.orientation, q);
    EXPECT_EQ(box.size2, 5.0f);
    EXPECT_EQ(box.mass, 4.0f);
    const PhysicsShapeTemplate& cylinder = data->GetShapes()[1];
    EXPECT_EQ(cylinder.kind, kPhysicsShapeCylinder);
    EXPECT_EQ(cylinder.size1, 5.0f);
    EXPECT_EQ(cylinder.size2, 3.0f);
    EXPECT_EQ(cylinder.size3, 5.0f);
    EXPECT_EQ(cylinder.diameter, 0.5f);
    EXPECT_EQ(cylinder.mass, 2.0f);

    // Without a physics binding there is no body to move, and a clone keeps
    // the template only.
    owner.SetPosition(VECTOR3(1, 1, 1));
    CPGameObject other("other");
    std::unique_ptr<IPPhysicsData> clone(data->CloneFor(&other));
    EXPECT_FALSE(clone->HasBody());
    EXPECT_EQ(clone->GetOwner(), &other);
    EXPECT_EQ(clone->GetShapes().size(), 2u);
    EXPECT_EQ(clone->GetClassName(), "CPPhysicData");
}
}
