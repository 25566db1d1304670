#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "SceneTestHelpers.h"
#include "render/Camera.h"
#include "render/TextureAnimation.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/RenderObject.h"
#include "scene/Sprite.h"

namespace
{
TEST(Vertex, FieldOffsets)
{
    EXPECT_EQ(offsetof(CPVertex, x), 0u);
    EXPECT_EQ(offsetof(CPVertex, nx), 12u);
    EXPECT_EQ(offsetof(CPVertex, diffuse), 24u);
    EXPECT_EQ(offsetof(CPVertex, specular), 28u);
    EXPECT_EQ(offsetof(CPVertex, u0), 32u);
    EXPECT_EQ(offsetof(CPVertex, u1), 40u);
}

CPVertex At(float x, float y, float z, float u = 0)
{
    CPVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.nz = 1;
    v.diffuse = 0xff00ff00;
    v.specular = 0x12345678;
    v.u0 = u;
    v.v0 = 0.5f;
    return v;
}

// u := (u + add) * scale, so the order of two modifiers shows in the result.
class ShiftU : public CPTextureAnimation
{
public:
    ShiftU(float add, float scale) : m_add(add), m_scale(scale) {}
    void Update(float) override {}
    void ModifyVertices(CPVertex* destination, const CPVertex* source, int count) override
    {
        for (int i = 0; i < count; ++i) {
            destination[i] = source[i];
            destination[i].u0 = (source[i].u0 + m_add) * m_scale;
        }
    }
    CPTextureAnimation* Clone() const override { return new ShiftU(*this); }

private:
    float m_add, m_scale;
};

class RenderObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner.SetKind(kRenderNodeMesh);
        mesh = new CPRenderObject(&owner);
        mesh->SetMesh({At(0, 0, 0, 0.25f), At(1, 0, 0), At(0, 1, 0)}, {0, 1, 2});
        owner.SetRenderNode(mesh);
    }
    std::vector<CPVertex> Write(uint16_t base = 0, std::vector<uint16_t>* indices = nullptr)
    {
        std::vector<CPVertex> out(size_t(mesh->GetVertexCount()), At(-9, -9, -9));
        std::vector<uint16_t> index(size_t(mesh->GetIndexCount()), 0xffff);
        mesh->WriteVertices(out.data(), index.data(), base, false);
        if (indices)
            *indices = index;
        return out;
    }

    CPGameObject owner{"owner"};
    CPRenderObject* mesh = nullptr;
};

TEST_F(RenderObjectTest, VerticesAreTransformedOnlyInTheFrameAfterAMove)
{
    owner.SetPosition(VECTOR3(1, 0, 0));
    owner.UpdateTransform();
    std::vector<uint16_t> indices;
    std::vector<CPVertex> first = Write(10, &indices);
    EXPECT_EQ(indices, (std::vector<uint16_t>{10, 11, 12}));
    ExpectVectorNear(VECTOR3(first[1].x, first[1].y, first[1].z), VECTOR3(2, 0, 0));
    EXPECT_EQ(first[0].u0, 0.25f) << "texture pairs are the mesh's";
    EXPECT_EQ(first[0].specular, 0x12345678u);
    EXPECT_EQ(first[0].diffuse, 0xff00ff00u);
    EXPECT_FALSE(owner.IsTransformChanged()) << "the node consumed the mark";

    // Without a move the cached world copy is written as it is, even when
    // the source changed meanwhile.
    mesh->TransformVertices(Translation(0, 0, 100));
    ExpectVectorNear(VECTOR3(Write()[1].x, Write()[1].y, Write()[1].z), VECTOR3(2, 0, 0));
    owner.MarkDirty();
    owner.UpdateTransform();
    ExpectVectorNear(VECTOR3(Write()[1].x, Write()[1].y, Write()[1].z), VECTOR3(2, 0, 100));
}

TEST_F(RenderObjectTest, NormalsIgnoreTranslationWhenBaked)
{
    MATRIX turnAndMove;
    MatrixRotationX(&turnAndMove, MATH_PI / 2);
    turnAndMove._41 = 7;
    mesh->TransformVertices(turnAndMove);
    const CPVertex& v = mesh->GetSourceVertices()[1];
    ExpectVectorNear(VECTOR3(v.x, v.y, v.z), VECTOR3(8, 0, 0));
    ExpectVectorNear(VECTOR3(v.nx, v.ny, v.nz), VECTOR3(0, -1, 0));
}

TEST_F(RenderObjectTest, ModifiersApplyInOrderAndAreClonedWithTheNode)
{
    mesh->AddModifier(new ShiftU(1, 10));
    mesh->AddModifier(new ShiftU(0, 2));
    owner.UpdateTransform();
    EXPECT_FLOAT_EQ(Write()[0].u0, (0.25f + 1) * 10 * 2);

    CPGameObject other("other");
    CPRenderObject copy(&other);
    copy.CopyFrom(*mesh);
    ASSERT_EQ(copy.GetModifiers().size(), 2u);
    EXPECT_NE(copy.GetModifiers()[0], mesh->GetModifiers()[0]);
    EXPECT_EQ(copy.GetIndices(), mesh->GetIndices());
    EXPECT_EQ(copy.GetOwner(), &owner) << "the caller sets its own owner";
}

TEST_F(RenderObjectTest, OwnBuffersAndEmptyArraysWriteNothing)
{
    owner.UpdateTransform();
    mesh->SetOwnBuffers(true);
    EXPECT_TRUE(mesh->HasOwnBuffers());
    std::vector<CPVertex> out = Write();
    EXPECT_EQ(out[0].x, -9.0f);

    CPRenderObject empty(&owner);
    CPVertex vertex;
    uint16_t index = 0xabcd, first = 1, last = 2;
    empty.WriteVertices(&vertex, &index, 0, false);
    empty.WriteIndices(&index, 0, &first, &last);
    EXPECT_EQ(index, 0xabcd);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);

    // Vertices without indices: nothing to report either.
    CPRenderObject noIndices(&owner);
    noIndices.SetMesh({At(0, 0, 0)}, {});
    noIndices.WriteIndices(&index, 0, &first, &last);
    EXPECT_EQ(first, 1);

    uint16_t copied[3] = {};
    mesh->WriteIndices(copied, 0, &first, &last);
    EXPECT_EQ(copied[2], 2);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
}

TEST_F(RenderObjectTest, OwnBuffersDropTheTransformedCopyAndTheRingGetsItBack)
{
    mesh->SetOwnBuffers(true);
    EXPECT_TRUE(mesh->GetTransformedVertices().empty());
    mesh->SetMesh({At(2, 0, 0, 0.5f), At(3, 0, 0), At(2, 1, 0)}, {0, 1, 2});
    EXPECT_TRUE(mesh->GetTransformedVertices().empty());
    CPGameObject other("other");
    CPRenderObject copy(&other);
    copy.CopyFrom(*mesh);
    EXPECT_TRUE(copy.HasOwnBuffers());
    EXPECT_TRUE(copy.GetTransformedVertices().empty());

    // Back in the ring: the mesh as it stands now, moved with its owner.
    mesh->SetOwnBuffers(false);
    owner.SetPosition(VECTOR3(0, 0, 5));
    owner.UpdateTransform();
    std::vector<CPVertex> out = Write();
    EXPECT_FLOAT_EQ(out[1].x, 3.0f);
    EXPECT_FLOAT_EQ(out[1].z, 5.0f);
    EXPECT_FLOAT_EQ(out[0].u0, 0.5f);
    EXPECT_EQ(out[0].specular, 0x12345678u);
}

class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root.AddChild(holder);
        sprite = new CPSprite(2.0f);
        sprite->SetOwner(holder);
        holder->SetKind(kRenderNodeSprite);
        holder->SetRenderNode(sprite);
        root.UpdateTransform();
    }
    void TearDown() override { SetCurrentCamera(nullptr); }
    void LookFrom(VECTOR3 eye)
    {
        camera.SetLookAt(eye, VECTOR3(0, 0, 0), eye.x == 0 && eye.y == 0 ? VECTOR3(0, 1, 0) : VECTOR3(0, 0, 1));
        camera.BuildFrustum();
        SetCurrentCamera(&camera);
    }

    CPGameObject root{"root"};
    CPGameObject* holder = new CPGameObject("glow");
    CPSprite* sprite = nullptr;
    CPPerspectiveCamera camera;
};

TEST_F(SpriteTest, WithoutACameraItDrawsNothing)
{
    EXPECT_EQ(sprite->GetVertexCount(), 0);
    EXPECT_EQ(sprite->GetIndexCount(), 0);
    CPVertex vertex = At(-9, -9, -9);
    uint16_t index = 0xabcd;
    sprite->WriteVertices(&vertex, &index, 0, false);
    EXPECT_EQ(vertex.x, -9.0f);
    EXPECT_EQ(index, 0xabcd);
}

TEST_F(SpriteTest, FadeAngles)
{
    struct Case {
        float fade;
        VECTOR3 eye;
        bool visible;
        GfxColor colour;
    };
    const Case cases[] = {
        {0.0f, {0, -10, 0}, true, 0x80112233}, // the stored colour
        {-0.05f, {0, -10, 0}, false, 0x80112233},
        {-1.0f, {0, -10, 0}, true, 0xffffffff},
        {-0.5f, {0, -10, 0}, true, 0x7f7f7f7f},
        {1.0f, {0, 10, 0}, true, 0xffffffff},  // face on
        {1.0f, {0, -10, 0}, false, 0x80112233}, // from behind
        {1.0f, {10 * std::sin(0.5f), 10 * std::cos(0.5f), 3}, true, 0xa5a5a5a5}, // 0.5 rad off: 165
        {1.0f, {0, 0, 10}, true, 0xffffffff},  // straight above: seen face on
    };
    for (const Case& c : cases) {
        LookFrom(c.eye);
        sprite->SetColour(0x80112233);
        sprite->SetDirection(VECTOR3(0, 1, 0), c.fade);
        EXPECT_EQ(sprite->GetVertexCount(), c.visible ? 4 : 0) << c.fade;
        EXPECT_EQ(sprite->GetIndexCount(), c.visible ? 6 : 0) << c.fade;
        EXPECT_EQ(sprite->GetColour(), c.colour) << c.fade;
    }
}

TEST_F(SpriteTest, TheFacingTurnsWithTheTopmostAncestor)
{
    QUATERNION halfTurn;
    const VECTOR3 z(0, 0, 1);
    QuaternionRotationAxis(&halfTurn, &z, MATH_PI);
    root.SetOrientation(halfTurn);
    root.UpdateTransform();
    sprite->SetDirection(VECTOR3(0, 1, 0), 1.0f);
    LookFrom(VECTOR3(0, 10, 0));
    EXPECT_EQ(sprite->GetVertexCount(), 0);
    LookFrom(VECTOR3(0, -10, 0));
    EXPECT_EQ(sprite->GetVertexCount(), 4);
}

TEST_F(SpriteTest, TheQuadFacesTheCameraAtTheOwner)
{
    holder->SetPosition(VECTOR3(0, 0, 5));
    holder->UpdateTransform();
    LookFrom(VECTOR3(0, -10, 0));
    sprite->SetTextureRectangle(0.1f, 0.2f, 0.3f, 0.4f);
    CPVertex quad[4];
    uint16_t indices[6];
    sprite->WriteVertices(quad, indices, 100, false);
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{100, 102, 101, 100, 103, 102}));
    // Seen along +y, the camera's right is -x and its up +z.
    ExpectVectorNear(VECTOR3(quad[0].x, quad[0].y, quad[0].z), VECTOR3(2, 0, 3));
    ExpectVectorNear(VECTOR3(quad[2].x, quad[2].y, quad[2].z), VECTOR3(-2, 0, 7));
    EXPECT_EQ(quad[1].u0, 0.3f);
    EXPECT_EQ(quad[1].v0, 0.2f);
    EXPECT_EQ(quad[3].u0, 0.1f);
    EXPECT_EQ(quad[3].v0, 0.4f);
    EXPECT_EQ(quad[3].diffuse, sprite->GetColour());
}

TEST_F(SpriteTest, ACloneKeepsItsLookButNotItsColour)
{
    sprite->SetRotation(0.5f);
    sprite->SetDirection(VECTOR3(1, 0, 0), 0.7f);
    sprite->SetColour(0x11223344);
    sprite->AddModifier(new ShiftU(1, 1));
    CPGameObject other("other");
    std::unique_ptr<CPSprite> copy(sprite->CloneForOwner(&other));
    EXPECT_EQ(copy->GetOwner(), &other);
    EXPECT_EQ(copy->GetHalfSize(), 2.0f);
    EXPECT_EQ(copy->GetRotation(), 0.5f);
    EXPECT_EQ(copy->GetDirection(), VECTOR3(1, 0, 0));
    EXPECT_EQ(copy->GetFadeAngle(), 0.7f);
    EXPECT_EQ(copy->GetColour(), 0xffffffffu);
}

TEST(Light, IsPlacedAtItsOwner)
{
    CPGameObject lamp("lamp");
    auto* light = new CPLight();
    light->GetLight().Range = 12;
    lamp.SetKind(kRenderNodeLight);
    lamp.SetLight(light);
    light->SetOwner(&lamp);
    lamp.SetPosition(VECTOR3(3, 4, 5));
    lamp.UpdateTransform();
    const GfxLight* data = lamp.GetLightSource()->GetLightData();
    EXPECT_EQ(data->Position, VECTOR3(3, 4, 5));
    EXPECT_EQ(data->Range, 12.0f);
}
}
