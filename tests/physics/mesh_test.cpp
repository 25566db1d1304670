#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "physics/engine/BoxBox.h"
#include "physics/engine/BoxTriangle.h"
#include "physics/engine/ContactReport.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/TriangleGrid.h"
#include "physics/engine/TriangleMesh.h"

namespace
{
// An n x n heightfield of unit quads, two triangles each, gently curved so
// that neighbouring triangles give different depths.
struct Heightfield
{
    explicit Heightfield(int n, float amplitude = 0.3f)
    {
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
            {
                const float fx = float(x) - n * 0.5f, fy = float(y) - n * 0.5f;
                const float v[] = {fx, fy, amplitude * std::sin(fx * 0.7f) * std::cos(fy * 0.5f), 0};
                vertices.insert(vertices.end(), v, v + 4);
            }
        auto at = [n](int x, int y) { return y * (n + 1) + x; };
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                StaticTriangle a, b;
                a.vertexIndex[0] = at(x, y);
                a.vertexIndex[1] = at(x + 1, y);
                a.vertexIndex[2] = at(x + 1, y + 1);
                b.vertexIndex[0] = at(x, y);
                b.vertexIndex[1] = at(x + 1, y + 1);
                b.vertexIndex[2] = at(x, y + 1);
                a.material = (x + y) % 5;
                b.material = (x + y) % 5 + 10;
                triangles.push_back(a);
                triangles.push_back(b);
            }
        for (size_t t = 0; t < triangles.size(); ++t)
            all.push_back(static_cast<int32_t>(t));
    }
    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 4); }
    int32_t TriangleCount() const { return static_cast<int32_t>(triangles.size()); }
    void Bounds(int32_t t, VECTOR3& lo, VECTOR3& hi) const
    {
        for (int k = 0; k < 3; ++k)
        {
            const float* v = &vertices[4 * triangles[t].vertexIndex[k]];
            for (int i = 0; i < 3; ++i)
            {
                lo[i] = k ? std::min(lo[i], v[i]) : v[i];
                hi[i] = k ? std::max(hi[i], v[i]) : v[i];
            }
        }
    }
    std::vector<float> vertices;
    std::vector<StaticTriangle> triangles;
    std::vector<int32_t> all;
};

std::set<int32_t> Found(const StaticMesh& mesh, const VECTOR3& lo, const VECTOR3& hi)
{
    std::vector<const StaticMeshNode*> leaves;
    mesh.Query(leaves, lo, hi);
    std::vector<int32_t> unique;
    MergeLeafTriangles(leaves, unique);
    return std::set<int32_t>(unique.begin(), unique.end());
}
}  // namespace

TEST(StaticMesh, NodeQueryRules)
{
    StaticMesh mesh;
    std::vector<const StaticMeshNode*> leaves;
    mesh.Query(leaves, VECTOR3(-1e6f, -1e6f, -1e6f), VECTOR3(1e6f, 1e6f, 1e6f));
    EXPECT_TRUE(leaves.empty()) << "an empty mesh has no leaves";

    // Root with two children; child 0 holds triangles and has a child of
    // its own, which must never be visited. Child 1 points back at itself.
    mesh.nodes.resize(3);
    mesh.root.Init(&mesh, 0, VECTOR3(0, 0, 0), VECTOR3(10, 10, 10));
    mesh.root.children[0] = 0;
    mesh.root.children[1] = 1;
    mesh.root.children[2] = 42;
    mesh.nodes[0].Init(&mesh, 1, VECTOR3(0, 0, 0), VECTOR3(5, 5, 5));
    mesh.nodes[0].triangleIndices = {3, 4};
    mesh.nodes[0].children[0] = 2;
    mesh.nodes[1].Init(&mesh, 1, VECTOR3(5, 5, 5), VECTOR3(10, 10, 10));
    mesh.nodes[1].children[0] = 1;
    mesh.nodes[2].Init(&mesh, 2, VECTOR3(0, 0, 0), VECTOR3(5, 5, 5));
    mesh.nodes[2].triangleIndices = {9};

    mesh.Query(leaves, VECTOR3(1, 1, 1), VECTOR3(2, 2, 2));
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0], &mesh.nodes[0]);

    // A box touching child 0 on its x face only.
    leaves.clear();
    mesh.Query(leaves, VECTOR3(-3, 1, 1), VECTOR3(0, 2, 2));
    ASSERT_EQ(leaves.size(), 1u);
    leaves.clear();
    mesh.Query(leaves, VECTOR3(-3, 1, 1), VECTOR3(-0.001f, 2, 2));
    EXPECT_TRUE(leaves.empty());

    mesh.Clear();
    leaves.clear();
    mesh.Query(leaves, VECTOR3(1, 1, 1), VECTOR3(2, 2, 2));
    EXPECT_TRUE(leaves.empty());
    EXPECT_EQ(mesh.GetNodeCount(), 0);
}

TEST(StaticMesh, MergeKeepsFirstSeenOrderWithoutDuplicates)
{
    StaticMeshNode a, b;
    a.triangleIndices = {4, 2, 7};
    b.triangleIndices = {7, 1, 4, 9};
    std::vector<int32_t> unique;
    MergeLeafTriangles({&a, &b}, unique);
    EXPECT_EQ(unique, (std::vector<int32_t>{4, 2, 7, 1, 9}));
}

TEST(StaticMesh, BuilderFindsEveryTriangleNearAQuery)
{
    Heightfield field(16);
    StaticTriangle bad;
    bad.vertexIndex[2] = field.VertexCount();  // no such vertex
    field.triangles.push_back(bad);
    StaticMesh mesh;
    mesh.Build(field.vertices.data(), field.VertexCount(), field.triangles.data(), field.TriangleCount(), 4, 8);
    EXPECT_EQ(mesh.GetTriangleCount(), field.TriangleCount() - 1);
    EXPECT_GT(mesh.GetNodeCount(), 4);

    // Each node's box covers its triangles.
    for (int32_t i = 0; i < mesh.GetNodeCount(); ++i)
        for (int32_t t : mesh.GetNode(i)->triangleIndices)
        {
            VECTOR3 lo, hi;
            field.Bounds(t, lo, hi);
            for (int k = 0; k < 3; ++k)
            {
                ASSERT_GE(lo[k], mesh.GetNode(i)->min[k]);
                ASSERT_LE(hi[k], mesh.GetNode(i)->max[k]);
            }
        }

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-9, 9), extent(0.05f, 3);
    for (int q = 0; q < 300; ++q)
    {
        const VECTOR3 c(pos(rng), pos(rng), pos(rng) * 0.05f), e(extent(rng), extent(rng), extent(rng));
        const VECTOR3 lo = c - e, hi = c + e;
        const std::set<int32_t> found = Found(mesh, lo, hi);
        for (int32_t t = 0; t < mesh.GetTriangleCount(); ++t)
        {
            VECTOR3 a, b;
            field.Bounds(t, a, b);
            const bool overlaps = a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
            if (overlaps)
            {
                ASSERT_TRUE(found.count(t)) << "query " << q << " misses triangle " << t;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Whole worlds: the static stage through the game's triangle callback and
// through the world's own mesh.

namespace
{
std::vector<ContactReport> g_reports;
const Heightfield* g_field = nullptr;

void RecordReport(ContactReport* report) { g_reports.push_back(*report); }

// Hands out every triangle, in array order.
void AllTriangles(const VECTOR3&, const VECTOR3&, const int32_t** indices, const StaticTriangle** triangles,
                  const float** vertices, int32_t* indexCount, int32_t* triangleCount, PhysicsBody*)
{
    *indices = g_field->all.data();
    *triangles = g_field->triangles.data();
    *vertices = g_field->vertices.data();
    *indexCount = static_cast<int32_t>(g_field->all.size());
    *triangleCount = g_field->TriangleCount();
}

// The level's grid over the field: what lies under and around each box,
// nearest first.
TriangleGrid g_grid;
std::vector<int32_t> g_gathered;
void GridTriangles(const VECTOR3& boxMin, const VECTOR3& boxMax, const int32_t** indices,
                   const StaticTriangle** triangles, const float** vertices, int32_t* indexCount, int32_t* triangleCount,
                   PhysicsBody*)
{
    *indexCount = g_grid.Query(boxMin, boxMax, g_gathered);
    *indices = g_gathered.data();
    *triangles = g_field->triangles.data();
    *vertices = g_field->vertices.data();
    *triangleCount = g_field->TriangleCount();
}

enum class StaticPath
{
    AllTriangles,
    OwnMesh,
    LevelGrid,
};

struct Scene
{
    Scene(const Heightfield& field, bool useCallback)
        : Scene(field, useCallback ? StaticPath::AllTriangles : StaticPath::OwnMesh)
    {
    }
    Scene(const Heightfield& field, StaticPath path) : world(CreatePhysicsWorld(nullptr, nullptr, nullptr))
    {
        stage = new NarrowPhaseStage(*world);
        g_field = &field;
        if (path == StaticPath::LevelGrid)
        {
            g_grid.Build(TriangleGrid::LevelLayout(field.vertices.data(), field.VertexCount()), field.vertices.data(),
                         field.VertexCount(), field.triangles.data(), field.TriangleCount());
            world->SetTriangleQueryCallback(GridTriangles);
        }
        else if (path == StaticPath::AllTriangles)
            world->SetTriangleQueryCallback(AllTriangles);
        else
            stage->GetStaticMesh().Build(field.vertices.data(), field.VertexCount(), field.triangles.data(),
                                         field.TriangleCount(), 4, 8);
        world->SetContactCallback(RecordReport);
        world->GetCollisionGroups().Set(0, -1, 3);
    }
    ~Scene()
    {
        delete stage;
        DestroyPhysicsWorld(world);
    }
    RigidBody* AddBox(const VECTOR3& at, const QUATERNION& q, const VECTOR3& size)
    {
        RigidBody* body = world->CreateRigidBody();
        Geometry* g = body->CreateGeometry();
        g->SetBox(size);
        g->SetMaterial(1);
        body->SetPosition(at);
        body->SetOrientation(q);
        body->UpdateBounds();
        return body;
    }
    PhysicsWorld* world;
    NarrowPhaseStage* stage;
};

std::vector<ContactReport> RunStatic(const Heightfield& field, StaticPath path)
{
    g_reports.clear();
    Scene scene(field, path);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-6, 6), turn(-0.3f, 0.3f), size(0.5f, 2.0f);
    for (int i = 0; i < 20; ++i)
    {
        QUATERNION q;
        QuaternionRotationYawPitchRoll(&q, turn(rng), turn(rng), turn(rng));
        scene.AddBox(VECTOR3(pos(rng), pos(rng), 0.3f), q, VECTOR3(size(rng), size(rng), 0.5f));
    }
    scene.world->Step(1.0f / 60.0f, 1);
    std::vector<ContactReport> out = g_reports;
    for (ContactReport& r : out)
        r.staticGeometry = nullptr;  // belongs to the scene
    return out;
}
}  // namespace

// All three ways to the static triangles give the same contacts: every
// triangle handed over, the world's own mesh, and the level grid (which
// hands over what a box touches first and the static stage reads no
// further).
TEST(StaticStage, CallbackAndInternalMeshGiveTheSameContacts)
{
    const Heightfield field(16);
    const std::vector<ContactReport> viaCallback = RunStatic(field, StaticPath::AllTriangles);
    ASSERT_GT(viaCallback.size(), 10u);
    for (const StaticPath path : {StaticPath::OwnMesh, StaticPath::LevelGrid})
    {
        SCOPED_TRACE(path == StaticPath::OwnMesh ? "own mesh" : "level grid");
        const std::vector<ContactReport> other = RunStatic(field, path);
        ASSERT_EQ(viaCallback.size(), other.size());
        for (size_t i = 0; i < other.size(); ++i)
        {
            SCOPED_TRACE(i);
            const ContactReport &a = viaCallback[i], &b = other[i];
            EXPECT_EQ(a.kindA, 1);
            EXPECT_EQ(a.kindB, 0);
            EXPECT_EQ(a.materialA, 1);
            EXPECT_EQ(a.materialB, b.materialB);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_FLOAT_EQ(a.normal[k], b.normal[k]);
                EXPECT_FLOAT_EQ(a.worldPointA[k], b.worldPointA[k]);
                EXPECT_FLOAT_EQ(a.worldPointB[k], b.worldPointB[k]);
            }
        }
    }
}

TEST(StaticStage, RestingBodiesAreSkippedUntilPushed)
{
    const Heightfield field(4, 0);
    for (const bool useCallback : {true, false})
    {
        SCOPED_TRACE(useCallback ? "callback" : "internal mesh");
        g_reports.clear();
        Scene scene(field, useCallback);
        RigidBody* body = scene.AddBox(VECTOR3(0.3f, 0.2f, 0.45f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1));
        body->restState = kRestResting;
        scene.stage->CollideStatic();
        EXPECT_TRUE(g_reports.empty());
        // Pushed in this sub-step: the mark is carried to the next one.
        body->pushedThisStep = 1;
        scene.stage->CollideStatic();
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(body->pushed, 1);
        EXPECT_EQ(body->pushedThisStep, 0);
        scene.stage->CollideStatic();
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NEAR(g_reports[0].normal.z, 1.0f, 1e-5f);
        EXPECT_EQ(body->pushed, 0);
    }
}

TEST(StaticStage, SensorsSeeTheStaticTriangles)
{
    const Heightfield field(4, 0);
    for (const bool useCallback : {true, false})
    {
        SCOPED_TRACE(useCallback ? "callback" : "internal mesh");
        Scene scene(field, useCallback);
        RigidBody* body = scene.AddBox(VECTOR3(0.3f, 0.2f, 1.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1));
        Sensor* wheel = body->CreateSensor();
        ASSERT_NE(wheel, nullptr);
        wheel->SetRay(VECTOR3(0, 0, -0.8f), VECTOR3(0, 0, -0.5f));
        body->UpdateBounds();
        scene.stage->CollideStatic();
        EXPECT_NEAR(wheel->GetHitValue(), 0.3f, 1e-5f);
        EXPECT_EQ(wheel->GetHitBody(), nullptr);
        EXPECT_NEAR(wheel->GetHitNormal().z, 1.0f, 1e-5f);
    }
}

TEST(StaticStage, DegenerateRoadTrianglesMakeNoContact)
{
    // Every triangle collapsed onto a line.
    Heightfield field(2, 0);
    for (size_t v = 0; v < field.vertices.size(); v += 4)
        field.vertices[v + 1] = 0;
    for (const bool useCallback : {true, false})
    {
        SCOPED_TRACE(useCallback ? "callback" : "internal mesh");
        g_reports.clear();
        Scene scene(field, useCallback);
        scene.AddBox(VECTOR3(0, 0, 0.2f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1));
        scene.stage->CollideStatic();
        EXPECT_TRUE(g_reports.empty());
    }
}

// The box against a triangle set picks the deepest triangle, the first of
// equal depths. The driver leaves out what cannot win (triangles clear of
// the box, and those whose plane allows less depth than one already found);
// with the shapes prepared or built per test it must pick what a plain scan
// of every candidate picks, to the bit.
TEST(StaticStage, PrunedSearchKeepsTheContactOfAFullScan)
{
    Heightfield field(12, 0.45f);
    field.triangles[5].testMode = 2;   // boxes skip it
    field.triangles[40].testMode = 1;  // the vertical test, whatever its bounds
    std::vector<int32_t> list = field.all;
    list.insert(list.end(), field.all.begin(), field.all.begin() + 30);  // duplicates
    list.push_back(field.TriangleCount() + 3);                           // out of range
    std::vector<StaticTriangle> prepared = field.triangles;
    PrepareStaticTriangles(field.vertices.data(), field.VertexCount(), prepared.data(), field.TriangleCount());
    Geometry plainSet, preparedSet;
    plainSet.SetTriangleSet(list.data(), int32_t(list.size()), field.triangles.data(), field.TriangleCount(),
                            field.vertices.data(), field.VertexCount());
    preparedSet.SetTriangleSet(list.data(), int32_t(list.size()), prepared.data(), field.TriangleCount(),
                               field.vertices.data(), field.VertexCount());

    std::mt19937 rng(21);
    std::uniform_real_distribution<float> pos(-5.5f, 5.5f), lift(-0.7f, 0.5f), turn(-3.1f, 3.1f), size(0.3f, 3.0f);
    int contacts = 0;
    for (int b = 0; b < 250; ++b)
    {
        Geometry box;
        box.SetBox(size(rng), size(rng), size(rng) * 0.5f);
        QUATERNION q;
        QuaternionRotationYawPitchRoll(&q, turn(rng), turn(rng) * 0.2f, turn(rng) * 0.2f);
        MATRIX world;
        MatrixRotationQuaternion(&world, &q);
        world._41 = pos(rng);
        world._42 = pos(rng);
        world._43 = lift(rng);

        // The plain scan: the deepest contact, but a surface the box centre
        // lies behind (and, standing still, lay behind before) only when no
        // other triangle touches the box.
        ContactResult want;
        {
            BoxFrame frame(box, world);
            BoxContact work, best;
            best.depth = -1e6f;
            int32_t material = 0, bestRank = 0;
            for (int32_t index : list)
            {
                WorldTriangle tri;
                const StaticTriangle* record = nullptr;
                if (!FetchSetTriangle(plainSet, index, tri, record))
                    continue;
                bool hit = false;
                if (record->testMode == 0)
                    hit = BoxTriangleTest(frame, tri, work, true);
                else if (record->testMode == 1)
                    hit = BoxTriangleVerticalTest(frame, tri, work);
                const int32_t rank =
                    record->testMode == 0 && frame.centre.x * tri.n.x + frame.centre.y * tri.n.y +
                                                     frame.centre.z * tri.n.z - tri.d <
                                                 0.0f
                        ? 0
                        : 1;
                if (hit && (!best.contact || rank > bestRank || (rank == bestRank && work.depth > best.depth)))
                {
                    best = work;
                    bestRank = rank;
                    material = record->material;
                }
            }
            if (best.contact)
            {
                want.contact = 1;
                want.depth = best.depth;
                want.normal = best.normal;
                want.pointA = best.pointA;
                want.pointB = best.pointB;
                want.materialB = material;
            }
        }
        contacts += want.contact;
        for (const Geometry* set : {&plainSet, &preparedSet})
        {
            SCOPED_TRACE(testing::Message() << "box " << b << (set == &plainSet ? ", built per test" : ", prepared"));
            ContactResult got;
            CollideBoxTriangleSet(got, box, world, *set);
            ASSERT_EQ(got.contact, want.contact);
            if (!want.contact)
                continue;
            EXPECT_EQ(got.depth, want.depth);
            EXPECT_EQ(got.materialB, want.materialB);
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_EQ(got.normal[k], want.normal[k]);
                EXPECT_EQ(got.pointA[k], want.pointA[k]);
                EXPECT_EQ(got.pointB[k], want.pointB[k]);
            }
        }
    }
    EXPECT_GT(contacts, 100);
}
