// Shadow decals: the rectangle fit, the mesh laid on the road triangles the
// physics step gathered, what it does with bad gathered lists, and the
// decal drawn through the render blocks on the GL device.
#include <gtest/gtest.h>

#include <cmath>

#include "BindingFixture.h"
#include "physics/ShadowDecal.h"
#include "render/Camera.h"
#include "render/MaterialManager.h"
#include "render/render_gl_fixture.h"

using namespace physics_test;

namespace
{
void ExpectPoint(const VECTOR2& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
}

// A shadow object as a participant keeps it: a mesh node and a pick box of
// the given half size, at the origin.
CPGameObject* ShadowObject(const VECTOR3& half)
{
    auto* shadow = new CPGameObject("shadow");
    shadow->SetKind(kRenderNodeMesh);
    shadow->SetRenderNode(new CPRenderObject(shadow));
    shadow->AddPartBox(CPBoundingBox(VECTOR3(), half));
    shadow->UpdateTransform();
    return shadow;
}

const std::vector<CPVertex>& MeshOf(CPGameObject* shadow)
{
    return static_cast<CPRenderObject*>(shadow->GetRenderNode())->GetSourceVertices();
}

// The decal's texture coordinates at a point of its x-y projection,
// interpolated in the triangle that holds the point.
bool TextureAt(const std::vector<CPVertex>& mesh, float x, float y, VECTOR2& uv)
{
    for (size_t t = 0; t + 2 < mesh.size(); t += 3) {
        const CPVertex &a = mesh[t], &b = mesh[t + 1], &c = mesh[t + 2];
        const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (std::fabs(det) < 1e-9f)
            continue;
        const float s = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / det;
        const float r = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / det;
        if (s < -1e-4f || r < -1e-4f || s + r > 1.0001f)
            continue;
        uv = VECTOR2(a.u0 + s * (b.u0 - a.u0) + r * (c.u0 - a.u0), a.v0 + s * (b.v0 - a.v0) + r * (c.v0 - a.v0));
        return true;
    }
    return false;
}

class ShadowDecalTest : public BindingTest
{
};
} // namespace

TEST(FitDecalRectangle, GrowsTheRectangleToHoldThePointAndMendsFramesWithoutArea)
{
    struct Case {
        const char* what;
        VECTOR2 origin, edge1, edge2, q;
        VECTOR2 wantOrigin, wantEdge1, wantEdge2;
    } cases[] = {
        // The footprint points of a 1 x 2 half-size box: E2 reaches only
        // 0.2 and Q lies at the far side.
        {"the footprint", {-1.1f, -2.1f}, {2.2f, 0}, {0, 0.2f}, {-1.1f, 1.9f}, {-1.1f, -2.1f}, {2.2f, 0}, {0, 4.2f}},
        {"Q and its edges inside change nothing", {0, 0}, {2, 0}, {0, 2}, {0, 0}, {0, 0}, {2, 0}, {0, 2}},
        {"Q inside, Q + E1 beyond", {0, 0}, {2, 0}, {0, 2}, {0.5f, 0.5f}, {0, 0}, {2.5f, 0}, {0, 2.5f}},
        {"a point behind the origin", {0, 0}, {1, 0}, {0, 1}, {-2, -3}, {-2, -3}, {3, 0}, {0, 4}},
        {"a zero first edge", {1, 1}, {0, 0}, {0, 1}, {4, 5}, {1, 1}, {3, 4}, {0, 1}},
        {"a zero second edge", {1, 1}, {1, 0}, {0, 0}, {4, 5}, {1, 1}, {1, 0}, {3, 4}},
        {"parallel edges, the second behind", {0, 0}, {1, 0}, {-2, 0}, {0, 3}, {-2, 0}, {3, 0}, {0, 3}},
        {"parallel edges, the second beyond", {0, 0}, {1, 0}, {3, 0}, {0, 3}, {0, 0}, {3, 0}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VECTOR2 origin = c.origin, edge1 = c.edge1, edge2 = c.edge2;
        FitDecalRectangle(origin, edge1, edge2, c.q);
        ExpectPoint(origin, c.wantOrigin.x, c.wantOrigin.y);
        ExpectPoint(edge1, c.wantEdge1.x, c.wantEdge1.y);
        ExpectPoint(edge2, c.wantEdge2.x, c.wantEdge2.y);
    }
}

TEST_F(ShadowDecalTest, TheDecalOfABoxOnFlatGroundMapsTheBoxFootprintOntoTheRoadUnderIt)
{
    ASSERT_TRUE(physics->CreateWorld());
    Road(RoadMesh::Flat(40.0f, 0.5f));
    CPGameObject* crate = Crate(VECTOR3(3, -2, 1.5f));
    QUATERNION yaw;
    const VECTOR3 up(0, 0, 1);
    QuaternionRotationAxis(&yaw, &up, ToRadian(30.0f));
    crate->SetOrientation(yaw);
    CPPhysicData* data = Drop(crate);
    Steps(180);
    ASSERT_EQ(data->GetGatheredCount(), 2) << "both road triangles lie under it";

    std::unique_ptr<CPGameObject> shadow(ShadowObject(VECTOR3(0.5f, 0.5f, 0.5f)));
    BuildProjectedQuad(shadow.get(), crate->GetWorldMatrix(), data);
    const std::vector<CPVertex>& mesh = MeshOf(shadow.get());
    ASSERT_EQ(mesh.size(), 6u);
    EXPECT_EQ(static_cast<CPRenderObject*>(shadow->GetRenderNode())->GetIndices(),
              (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    for (const CPVertex& v : mesh) {
        EXPECT_FLOAT_EQ(v.z, 0.53f) << "lifted over the road";
        EXPECT_FLOAT_EQ(v.nz, 1.0f);
        EXPECT_EQ(v.diffuse, 0xffffffffu);
        EXPECT_EQ(v.u1, 0.0f);
    }
    // The footprint's corners, 0.1 beyond the box, as the crate stands.
    const MATRIX& world = crate->GetWorldMatrix();
    struct Corner {
        float x, y, u, v;
    } corners[] = {{-0.6f, -0.6f, 0, 0}, {0.6f, -0.6f, 1, 0}, {-0.6f, 0.6f, 0, 1}, {0.6f, 0.6f, 1, 1}};
    for (const Corner& corner : corners) {
        SCOPED_TRACE(std::to_string(corner.x) + ", " + std::to_string(corner.y));
        const VECTOR3 local(corner.x, corner.y, 0);
        VECTOR3 placed;
        Vec3TransformCoord(&placed, &local, &world);
        VECTOR2 uv;
        ASSERT_TRUE(TextureAt(mesh, placed.x, placed.y, uv));
        EXPECT_NEAR(uv.x, corner.u, 1e-3f);
        EXPECT_NEAR(uv.y, corner.v, 1e-3f);
    }
}

TEST_F(ShadowDecalTest, BadGatheredListsAreClampedAndSkippedAndEachTriangleIsTakenOnce)
{
    // Triangle 2 is triangle 0 again, its corners in another order.
    RoadMesh road = RoadMesh::Flat(10.0f);
    road.Triangle(2, 0, 1);
    Road(road);
    CPGameObject* box = Crate(VECTOR3());
    CPPhysicData* data = Data(box);
    std::unique_ptr<CPGameObject> shadow(ShadowObject(VECTOR3(0.5f, 0.5f, 0.5f)));
    MATRIX identity;
    MatrixIdentity(&identity);

    // Each case names the triangles the mesh lays, in mesh order: where
    // each was first gathered.
    struct Case {
        const char* what;
        std::vector<int32_t> gathered;
        int32_t count;
        std::vector<int32_t> laid;
    } cases[] = {
        {"duplicates", {0, 2, 1, 0, 1}, 5, {0, 1}},
        {"duplicates, the later triangle first", {1, 2, 1, 0}, 4, {1, 2}},
        {"indices outside the grid", {-1, 3, 1000000, 1}, 4, {1}},
        {"a count beyond the list", {1}, 5000, {1}},
        {"a negative count", {0, 1}, -7, {}},
    };
    const CPLevelCollision& level = physics->GetLevelCollision();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->GatherBuffer() = c.gathered;
        data->SetGatheredCount(c.count);
        BuildProjectedQuad(shadow.get(), identity, data);
        const std::vector<CPVertex>& mesh = MeshOf(shadow.get());
        ASSERT_EQ(mesh.size(), c.laid.size() * 3);
        for (size_t t = 0; t < c.laid.size(); ++t) {
            VECTOR3 corners[3];
            ASSERT_TRUE(level.GetCorners(c.laid[t], corners));
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(mesh[t * 3 + k].x, corners[k].x);
                EXPECT_EQ(mesh[t * 3 + k].y, corners[k].y);
            }
        }
    }

    // A footprint without area keeps the last mesh; so do a shadow object
    // without a box (its empty box would lay the texture's middle over
    // every gathered triangle) and one that has no mesh node.
    data->GatherBuffer() = {0, 1};
    data->SetGatheredCount(2);
    BuildProjectedQuad(shadow.get(), identity, data);
    ASSERT_EQ(MeshOf(shadow.get()).size(), 6u);
    MATRIX flat = identity;
    flat._11 = 0.0f;
    BuildProjectedQuad(shadow.get(), flat, data);
    EXPECT_EQ(MeshOf(shadow.get()).size(), 6u);
    std::unique_ptr<CPGameObject> boxless(ShadowObject(VECTOR3(0.5f, 0.5f, 0.5f)));
    boxless->GetPartBoxes().clear();
    boxless->MarkDirty();
    boxless->UpdateTransform();
    BuildProjectedQuad(boxless.get(), identity, data);
    EXPECT_TRUE(MeshOf(boxless.get()).empty());
    CPGameObject group("group");
    BuildProjectedQuad(&group, identity, data);
    BuildProjectedQuad(nullptr, identity, data);
    // Without a level the decal is empty.
    physics->ReleaseAll();
    BuildProjectedQuad(shadow.get(), identity, data);
    EXPECT_TRUE(MeshOf(shadow.get()).empty());
}

// Decals are rebuilt every frame in the room they had: a decal that grows
// takes no less than any decal took (so one car finds the room another made
// on a denser stretch), its world copy as much, and a smaller decal after a
// larger one holds only its own triangles.
TEST_F(ShadowDecalTest, ADecalTakesTheRoomAnyDecalTookAndHoldsOnlyItsOwnTriangles)
{
    Road(RoadMesh::Field(10, 1.0f, -5.0f, -5.0f, [](float, float) { return 0.0f; })); // 200 triangles
    CPGameObject* box = Crate(VECTOR3());
    CPPhysicData* data = Data(box);
    MATRIX identity;
    MatrixIdentity(&identity);
    auto lay = [&](CPGameObject* shadow, int32_t count) {
        std::vector<int32_t> gathered(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            gathered[size_t(i)] = i;
        data->GatherBuffer() = gathered;
        data->SetGatheredCount(count);
        BuildProjectedQuad(shadow, identity, data);
    };
    auto node = [](CPGameObject* shadow) { return static_cast<CPRenderObject*>(shadow->GetRenderNode()); };
    std::unique_ptr<CPGameObject> first(ShadowObject(VECTOR3(0.5f, 0.5f, 0.5f)));
    std::unique_ptr<CPGameObject> second(ShadowObject(VECTOR3(0.5f, 0.5f, 0.5f)));
    lay(first.get(), 150);
    const size_t room = node(first.get())->GetSourceVertices().capacity();
    EXPECT_GE(room, 450u);
    lay(second.get(), 10);
    EXPECT_EQ(MeshOf(second.get()).size(), 30u);
    EXPECT_GE(node(second.get())->GetSourceVertices().capacity(), room) << "the room the first decal took";
    EXPECT_GE(node(second.get())->GetTransformedVertices().capacity(), room) << "and its world copy as much";

    const CPVertex* vertices = MeshOf(second.get()).data();
    const CPVertex* copy = node(second.get())->GetTransformedVertices().data();
    const CPLevelCollision& level = physics->GetLevelCollision();
    for (int32_t count : {150, 40, 0, 120}) {
        SCOPED_TRACE(count);
        lay(second.get(), count);
        const std::vector<CPVertex>& mesh = MeshOf(second.get());
        ASSERT_EQ(mesh.size(), size_t(count) * 3);
        EXPECT_EQ(node(second.get())->GetIndices().size(), size_t(count) * 3);
        EXPECT_EQ(node(second.get())->GetTransformedVertices().size(), size_t(count) * 3);
        if (count > 0) {
            EXPECT_EQ(mesh.data(), vertices) << "no new room";
            EXPECT_EQ(node(second.get())->GetTransformedVertices().data(), copy) << "no new room for the copy";
        }
        for (int32_t t = 0; t < count; ++t) {
            VECTOR3 corners[3];
            ASSERT_TRUE(level.GetCorners(t, corners));
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(mesh[size_t(t) * 3 + size_t(k)].x, corners[k].x) << t;
                ASSERT_EQ(mesh[size_t(t) * 3 + size_t(k)].y, corners[k].y) << t;
            }
        }
    }
}

namespace
{
// The decal drawn with the shipped shadow effect on the headless GL device.
class ShadowDecalGLTest : public RenderGLTest
{
protected:
    std::vector<std::string> Effects() const override { return {"simple.fx", "error.fx", "shadow.fx"}; }
    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A shadow texture: opaque black inside a transparent border.
        std::vector<uint32_t> texels(8 * 8, 0x00000000u);
        for (int y = 1; y < 7; ++y)
            for (int x = 1; x < 7; ++x)
                texels[size_t(y * 8 + x)] = 0xFF000000u;
        material_tree::Bytes tga = material_tree::Tga(8, 8, 0);
        for (size_t i = 0; i < texels.size(); ++i)
            for (int k = 0; k < 4; ++k)
                tga[18 + 4 * i + size_t(k)] = uint8_t(texels[i] >> (8 * k));
        folder.Write("Data/Textures/blob.tga", tga);
        InstallPhysicsBinding();
        physics = std::make_unique<CPPhysics>();
        render->SetAmbientLight(0xFFFFFFFFu, 1.0f, 1.0f, 1.0f);
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        objects.clear();
        physics.reset();
        SetPhysicsDataFactory(nullptr);
    }
    CPGameObject* Keep(CPGameObject* object)
    {
        objects.emplace_back(object);
        return object;
    }

    std::unique_ptr<CPPhysics> physics;
    // The current camera while a frame is drawn; it outlives the tear-down,
    // which lets go of it.
    CPPerspectiveCamera camera;
    std::vector<std::unique_ptr<CPGameObject>> objects;
};
} // namespace

TEST_F(ShadowDecalGLTest, TheDecalDarkensTheRoadUnderTheFootprintOnly)
{
    // A white road of two large triangles; the decal covers both of them,
    // and only the footprint may show the shadow.
    const RoadMesh mesh = RoadMesh::Flat(40.0f);
    CPGameObject* road = Keep(new CPGameObject("road"));
    road->SetKind(kRenderNodeMesh);
    auto* roadNode = new CPRenderObject(road);
    std::vector<CPVertex> white = mesh.vertices;
    for (CPVertex& v : white)
        v.diffuse = 0xFFFFFFFFu;
    roadNode->SetMesh(white, mesh.indices);
    roadNode->SetMaterial(materials->GetMaterial(10, "simple.fx", {"white.tga"}));
    road->SetRenderNode(roadNode);
    road->UpdateTransform();
    physics->BuildLevelCollision(roadNode);

    CPGameObject* shadow = Keep(ShadowObject(VECTOR3(1.9f, 1.9f, 0.5f)));
    static_cast<CPRenderObject*>(shadow->GetRenderNode())
        ->SetMaterial(materials->GetMaterial(120, "shadow.fx", {"blob.tga"}));
    CPGameObject* holder = Keep(new CPGameObject("holder"));
    auto* data = static_cast<CPPhysicData*>(holder->CreatePhysicsData());
    data->GatherBuffer() = {0, 1};
    data->SetGatheredCount(2);
    MATRIX world;
    MatrixIdentity(&world);
    BuildProjectedQuad(shadow, world, data);
    ASSERT_EQ(MeshOf(shadow).size(), 6u);

    // Looking straight down on the origin: 64 pixels span 10 units.
    camera.SetLookAt(VECTOR3(0, 0, 10), VECTOR3(0, 0, 0), VECTOR3(0, 1, 0));
    camera.SetFieldOfView(2.0f * std::atan(0.5f));
    camera.BuildFrustum();
    SetCurrentCamera(&camera);
    render->GetRootBlock()->SubmitRenderTree(road);
    render->GetRootBlock()->SubmitRenderTree(shadow);
    Frame();
    const std::vector<uint32_t> pixels = Pixels();
    const uint32_t centre = At(pixels, kSize / 2, kSize / 2);
    EXPECT_LT(centre & 0xFF, 0x40u) << std::hex << centre << ": the footprint is in shadow";
    // The footprint is 4 units wide (about 26 pixels): 20 pixels from the
    // centre lies the lit road.
    for (int dx : {-20, 20}) {
        const uint32_t beside = At(pixels, kSize / 2 + dx, kSize / 2);
        EXPECT_GT(beside & 0xFF, 0xC0u) << std::hex << beside << " at " << std::dec << dx;
    }
}
