#include "physics/engine/NarrowPhase.h"

#include <cmath>

#include "physics/engine/BoxBox.h"
#include "physics/engine/BoxTriangle.h"
#include "physics/engine/ContactResult.h"
#include "physics/engine/Convex.h"
#include "physics/engine/Geometry.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/SphereCapsule.h"

using namespace shapemath;

namespace
{
using PairTest = void (*)(ContactResult&, const Geometry&, const MATRIX&, const Geometry&, const MATRIX&);

void BoxTriangleSet(ContactResult& r, const Geometry& a, const MATRIX& wa, const Geometry& b, const MATRIX&)
{
    CollideBoxTriangleSet(r, a, wa, b);
}
void SphereTriangleSet(ContactResult& r, const Geometry& a, const MATRIX& wa, const Geometry& b, const MATRIX&)
{
    CollideSphereTriangleSet(r, a, wa, b);
}
void CapsuleTriangleSet(ContactResult& r, const Geometry& a, const MATRIX& wa, const Geometry& b, const MATRIX&)
{
    CollideCapsuleTriangleSet(r, a, wa, b);
}
void ConvexTriangleSet(ContactResult& r, const Geometry& a, const MATRIX& wa, const Geometry& b, const MATRIX&)
{
    CollideConvexTriangleSet(r, a, wa, b);
}

// The test for (A, B) and whether it is written for (B, A) and must be
// turned back.
PairTest Lookup(int32_t typeA, int32_t typeB, bool& swap)
{
    swap = false;
    switch (typeA)
    {
    case GEOMETRY_BOX:
        switch (typeB)
        {
        case GEOMETRY_TRIANGLE: return CollideBoxTriangle;
        case GEOMETRY_BOX: return CollideBoxBox;
        case GEOMETRY_SPHERE: return CollideBoxSphere;
        case GEOMETRY_CAPSULE: return CollideBoxCapsule;
        case GEOMETRY_TRIANGLE_SET: return BoxTriangleSet;
        case GEOMETRY_CONVEX: return CollideConvexConvex;
        default: return nullptr;
        }
    case GEOMETRY_SPHERE:
        switch (typeB)
        {
        case GEOMETRY_BOX: swap = true; return CollideBoxSphere;
        case GEOMETRY_SPHERE: return CollideSphereSphere;
        case GEOMETRY_CAPSULE: swap = true; return CollideCapsuleSphere;
        case GEOMETRY_TRIANGLE_SET: return SphereTriangleSet;
        default: return nullptr;
        }
    case GEOMETRY_CAPSULE:
        switch (typeB)
        {
        case GEOMETRY_BOX: swap = true; return CollideBoxCapsule;
        case GEOMETRY_SPHERE: return CollideCapsuleSphere;
        case GEOMETRY_CAPSULE: return CollideCapsuleCapsule;
        case GEOMETRY_TRIANGLE_SET: return CapsuleTriangleSet;
        default: return nullptr;
        }
    case GEOMETRY_CONVEX:
        switch (typeB)
        {
        case GEOMETRY_BOX: swap = true; return CollideConvexConvex;
        case GEOMETRY_TRIANGLE_SET: return ConvexTriangleSet;
        case GEOMETRY_CONVEX: return CollideConvexConvex;
        default: return nullptr;
        }
    default:
        return nullptr;
    }
}

// A geometry's world transform; triangle sets are already in world space.
MATRIX GeometryWorld(const Geometry& g, const MATRIX& bodyWorld)
{
    return g.type == GEOMETRY_TRIANGLE_SET ? bodyWorld : Compose(g.local, bodyWorld);
}

// Keeps the deeper of `best` and the new test of (a, b).
void TryPair(ContactResult& best, ContactResult& work, const Geometry& a, const MATRIX& bodyA, const Geometry& b,
             const MATRIX& bodyB)
{
    work.contact = 0;
    work.fromBehind = 0;
    CollideShapes(work, a, GeometryWorld(a, bodyA), b, GeometryWorld(b, bodyB));
    // A contact with the far face of a wall only where no other is found.
    const bool better = best.contact && work.fromBehind != best.fromBehind ? work.fromBehind < best.fromBehind
                                                                          : work.depth > best.depth;
    if (work.contact && better)
    {
        best = work;
        best.geometryA = &a;
        best.geometryB = &b;
    }
}
}  // namespace

void CollideShapes(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                   const MATRIX& worldB)
{
    bool swap = false;
    const PairTest test = Lookup(a.type, b.type, swap);
    if (!test)
    {
        result.contact = 0;
        return;
    }
    if (!swap)
    {
        test(result, a, worldA, b, worldB);
        return;
    }
    test(result, b, worldB, a, worldA);
    if (result.contact)
    {
        result.normal = -result.normal;
        const VECTOR3 t = result.pointA;
        result.pointA = result.pointB;
        result.pointB = t;
    }
}

void CollideBodyGeometries(ContactResult& result, const Geometry& rootA, const MATRIX& worldA,
                           const Geometry& rootB, const MATRIX& worldB)
{
    result.contact = 0;
    const int32_t countA = rootA.next ? rootA.listCount : 0;
    const int32_t countB = rootB.next ? rootB.listCount : 0;
    if (countA <= 0 || countB <= 0)
        return;

    ContactResult best;
    best.depth = 0.0f;
    ContactResult work;
    if (countA == 1 && countB == 1)
        TryPair(best, work, *rootA.next, worldA, *rootB.next, worldB);
    else
    {
        // The bounding geometries first: a miss there ends the pair.
        CollideShapes(work, rootA, GeometryWorld(rootA, worldA), rootB, GeometryWorld(rootB, worldB));
        if (!work.contact)
            return;
        auto forEach = [](const Geometry& root, int32_t count, auto&& fn) {
            int32_t n = 0;
            for (const Geometry* g = root.next; g && n < count; g = g->next, ++n)
                fn(*g);
        };
        if (countA == 1)
            forEach(rootB, countB, [&](const Geometry& b) { TryPair(best, work, *rootA.next, worldA, b, worldB); });
        else if (countB == 1)
            forEach(rootA, countA, [&](const Geometry& a) { TryPair(best, work, a, worldA, *rootB.next, worldB); });
        else
        {
            // Only the geometries that touch the other body's bounds meet.
            const Geometry* candA[kMaxCandidateGeometries];
            const Geometry* candB[kMaxCandidateGeometries];
            int nA = 0, nB = 0;
            const MATRIX boundsA = GeometryWorld(rootA, worldA), boundsB = GeometryWorld(rootB, worldB);
            forEach(rootA, countA, [&](const Geometry& a) {
                if (nA >= kMaxCandidateGeometries)
                    return;
                work.contact = 0;
                CollideShapes(work, a, GeometryWorld(a, worldA), rootB, boundsB);
                if (work.contact)
                    candA[nA++] = &a;
            });
            forEach(rootB, countB, [&](const Geometry& b) {
                if (nB >= kMaxCandidateGeometries)
                    return;
                work.contact = 0;
                CollideShapes(work, rootA, boundsA, b, GeometryWorld(b, worldB));
                if (work.contact)
                    candB[nB++] = &b;
            });
            for (int i = 0; i < nA; ++i)
                for (int j = 0; j < nB; ++j)
                    TryPair(best, work, *candA[i], worldA, *candB[j], worldB);
        }
    }
    if (!best.contact)
        return;
    FinishBodyContact(result, best, worldA, worldB);
}

void FinishBodyContact(ContactResult& result, const ContactResult& best, const MATRIX& worldA, const MATRIX& worldB)
{
    const int32_t triangleMaterial = best.materialB;
    result = best;
    const VECTOR3 positionA = Origin(worldA), positionB = Origin(worldB);
    result.worldPointA = best.pointA;
    result.worldPointB = best.pointB;
    result.pointA = best.pointA - positionA;
    result.pointB = best.pointB - positionB;
    result.localPointA = DirToLocal(worldA, result.pointA);
    result.localPointB = DirToLocal(worldB, result.pointB);
    result.materialA = best.geometryA->material;
    const int32_t typeB = best.geometryB->type;
    result.materialB =
        typeB == GEOMETRY_TRIANGLE_SET || typeB == GEOMETRY_TRIANGLE ? triangleMaterial : best.geometryB->material;
    result.contact = 1;
}

void ContactTangents(VECTOR3& tangent1, VECTOR3& tangent2, const VECTOR3& n)
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int k;
    if (ax > ay)
        k = ax > az ? 0 : 2;
    else
        k = ay > az ? 1 : 2;
    if (n[k] == 0.0f)
    {
        tangent1 = VECTOR3();
        tangent2 = VECTOR3();
        return;
    }
    VECTOR3 t(1.0f, 1.0f, 1.0f);
    t[k] = -(n[(k + 1) % 3] + n[(k + 2) % 3]) / n[k];
    tangent1 = Normalized(t);
    tangent2 = Cross(n, tangent1);
}

bool IsValidContactNormal(const VECTOR3& normal)
{
    bool large = false;
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(normal[i]))
            return false;
        large = large || std::fabs(normal[i]) >= 1e-6f;
    }
    return large;
}

// ---------------------------------------------------------------------------

#include <algorithm>
#include <utility>

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "physics/engine/StaticTriangle.h"
#include "physics/engine/TriangleGrid.h"

namespace
{
// One stage per world; the hooks find theirs here.
std::vector<std::pair<const PhysicsWorld*, NarrowPhaseStage*>>& Stages()
{
    static std::vector<std::pair<const PhysicsWorld*, NarrowPhaseStage*>> stages;
    return stages;
}

VECTOR3 BodyPointVelocity(const PhysicsBody& body, const VECTOR3& relative)
{
    if (const RigidBody* r = body.AsRigid())
        return r->GetPointVelocity(relative);
    return VECTOR3();
}

void FillReport(ContactReport& report, const ContactResult& r)
{
    report.geometryA = r.geometryA;
    report.materialA = r.materialA;
    report.materialB = r.materialB;
    report.localPointA = r.localPointA;
    report.localPointB = r.localPointB;
    report.worldPointA = r.worldPointA;
    report.worldPointB = r.worldPointB;
    report.relativeVelocity = r.relativeVelocity;
    report.normal = r.normal;
}

bool IsResting(const RigidBody& body) { return body.restState == kRestResting; }

// Two boxes that meet face on face (or along an edge) have one contact, at
// a corner of the face, and a collision impulse there sets a box spinning
// that landed flat: a tower's boxes then turn and slide off each other. The
// impulse acts at the middle of the corners that press instead; the
// contact's points in the body frames, which the support records take, stay
// at the corner, and the game's report is the contact as found.
bool PressAtTheMiddle(ContactResult& result, const MATRIX& worldA, const MATRIX& worldB)
{
    if (!result.geometryA || !result.geometryB || result.geometryA->type != GEOMETRY_BOX ||
        result.geometryB->type != GEOMETRY_BOX)
        return false;
    const BoxFrame a(*result.geometryA, Compose(result.geometryA->local, worldA));
    const BoxFrame b(*result.geometryB, Compose(result.geometryB->local, worldB));
    VECTOR3 centre;
    if (!BoxBoxPressurePoint(a, b, result.normal, result.worldPointA, result.worldPointB, result.depth, centre))
        return false;
    result.pointA = centre - Origin(worldA);
    result.pointB = centre - Origin(worldB);
    return true;
}

// Half the body's thinnest extent (of the box bounding its geometries).
float LeastHalfSize(const RigidBody& body)
{
    const VECTOR3& h = body.root.halfSize;
    return std::fmin(h.x, std::fmin(h.y, h.z));
}

// Whether the last move was long enough against the body's size that it may
// have taken the body through a surface between two steps.
bool MovedFarForItsSize(const RigidBody& body)
{
    if (body.root.listCount <= 0)
        return false;
    const float least = LeastHalfSize(body);
    return LengthSq(body.lastDisplacement) > 0.25f * least * least;
}

// A body that ran into the road during its last move and is now deeper than
// kDeepRoadContact goes back along that move until it is only that deep, or
// back where it came from: one contact per step cannot stop a fast box
// before it sinks through, and pushing it out slowly lets it fall on. A body
// that moved away from the surface is left to the resting contacts.
void TakeBackOutOfRoad(RigidBody& body, ContactResult& contact)
{
    const VECTOR3 move = body.lastDisplacement;
    const float into = -Dot(move, contact.normal);
    const float excess = contact.depth - kDeepRoadContact;
    if (!(excess > 0.0f) || !(into > 0.0f))
        return;
    const VECTOR3 back = move * -std::fmin(1.0f, excess / into);
    body.MoveBy(back);
    body.lastDisplacement = move + back;
    body.pushedThisStep = 1;
    contact.worldPointA += back;
    contact.depth -= Dot(back, contact.normal);
}
}  // namespace

NarrowPhaseStage::NarrowPhaseStage(PhysicsWorld& world) : m_world(world)
{
    m_staticBody.kind = PHYSICS_BODY_ANIMATED;
    m_staticBody.world = &world;
    m_staticBody.collisionGroup = -1;
    Geometry& g = m_staticBody.root;
    g.SetTriangleSet(nullptr, 0, nullptr, 0, nullptr);
    g.next = &g;
    g.listCount = 1;
    auto& stages = Stages();
    stages.erase(std::remove_if(stages.begin(), stages.end(), [&](const auto& e) { return e.first == &world; }),
                 stages.end());
    stages.emplace_back(&world, this);
    world.GetStageHooks().collideBodies = ::CollideBodies;
    world.GetStageHooks().collideStatic = ::CollideStatic;
}

NarrowPhaseStage::~NarrowPhaseStage()
{
    auto& stages = Stages();
    // The world may already be gone: only leave the registry. Its hooks then
    // find no stage and do nothing.
    stages.erase(std::remove_if(stages.begin(), stages.end(), [&](const auto& e) { return e.second == this; }),
                 stages.end());
}

NarrowPhaseStage* NarrowPhaseStage::Find(const PhysicsWorld& world)
{
    for (const auto& e : Stages())
        if (e.first == &world)
            return e.second;
    return nullptr;
}

void NarrowPhaseStage::CollideBodies()
{
    const CollisionGroups& groups = m_world.GetCollisionGroups();
    const PhysicsContactCallback callback = m_world.GetContactCallback();
    for (OverlapPairNode* node = m_world.GetBroadPhase().FirstPair(); node; node = node->next)
    {
        PhysicsBody* a = node->bodyA;
        PhysicsBody* b = node->bodyB;
        if (!a || !b || (a->IsAnimated() && b->IsAnimated()))
            continue;
        const int32_t value = groups.Get(a->collisionGroup, b->collisionGroup);
        if (value == 0)
            continue;
        RigidBody* ra = a->AsRigid();
        RigidBody* rb = b->AsRigid();
        if (ra && rb)
        {
            if (m_stackGroupOf)
            {
                const int32_t group = m_stackGroupOf(*ra);
                if (group != 0 && group == m_stackGroupOf(*rb))
                    continue;
            }
            if (IsResting(*ra) && !ra->pushed && IsResting(*rb) && !rb->pushed)
                continue;
        }
        else
        {
            const RigidBody& rigid = ra ? *ra : *rb;
            const AnimatedBody* animated = ra ? b->AsAnimated() : a->AsAnimated();
            if (IsResting(rigid) && !rigid.pushed && animated && !animated->HasMoved())
                continue;
        }
        const MATRIX worldA = a->GetWorldMatrix();
        const MATRIX worldB = b->GetWorldMatrix();
        ContactResult result;
        CollideBodyGeometries(result, a->root, worldA, b->root, worldB);
        // A rigid body's sensors see animated bodies, not other rigid bodies.
        if (ra && !rb && ra->sensors)
            Sensor::Test(ra->sensors, worldA, b->root, worldB, b);
        else if (rb && !ra && rb->sensors)
            Sensor::Test(rb->sensors, worldB, a->root, worldA, a);
        if (!result.contact)
            continue;
        result.relativeVelocity = BodyPointVelocity(*a, result.pointA) - BodyPointVelocity(*b, result.pointB);
        if ((value & 1) && IsValidContactNormal(result.normal) && m_contactHandler)
        {
            ContactResult pressed = result;
            if (PressAtTheMiddle(pressed, worldA, worldB))
                pressed.relativeVelocity =
                    BodyPointVelocity(*a, pressed.pointA) - BodyPointVelocity(*b, pressed.pointB);
            pressed.bodyA = a;
            pressed.bodyB = b;
            m_contactHandler(m_world, a, b, pressed);
        }
        if ((value & 2) && callback)
        {
            ContactReport& report = m_pairReport;
            report = ContactReport();
            FillReport(report, result);
            report.bodyA = a;
            report.bodyB = b;
            report.kindA = a->IsRigid() ? kReportKindRigid : kReportKindAnimated;
            report.kindB = b->IsRigid() ? kReportKindRigid : kReportKindAnimated;
            report.geometryB = result.geometryB;
            if (value == 10)
                report.materialA = report.materialB = kReportMaterialMarked;
            callback(&report);
        }
    }
}

void NarrowPhaseStage::GatherNear(const int32_t* indices, int32_t count, const StaticTriangle* triangles,
                                  int32_t triangleCount, const float* vertices, int32_t vertexCount, const VECTOR3& lo,
                                  const VECTOR3& hi)
{
    auto near = [&](const VECTOR3& a, const VECTOR3& b) {
        return a.x <= hi.x && b.x >= lo.x && a.y <= hi.y && b.y >= lo.y && a.z <= hi.z && b.z >= lo.z;
    };
    // The records are far apart in memory: ask for them ahead.
    constexpr int32_t kAhead = 16;
    for (int32_t n = 0; indices && triangles && n < count; ++n)
    {
        if (n + kAhead < count)
        {
            const int32_t later = indices[n + kAhead];
            if (later >= 0 && (triangleCount < 0 || later < triangleCount))
                __builtin_prefetch(&triangles[later].shape);
        }
        const int32_t t = indices[n];
        if (t < 0 || (triangleCount >= 0 && t >= triangleCount))
            continue;
        const StaticTriangle& record = triangles[t];
        // Most candidates are far: the bounds decide before the duplicate check.
        if (record.shape == TRIANGLE_SHAPE_READY)
        {
            if ((record.testMode == 1 || near(record.boundsMin, record.boundsMax)) && m_marks.Mark(t))
                m_unique.push_back(t);
            continue;
        }
        VECTOR3 a, b;
        if (StaticTriangleBounds(record, vertices, vertexCount, a, b) && (record.testMode == 1 || near(a, b)) &&
            m_marks.Mark(t))
            m_unique.push_back(t);
    }
}

void NarrowPhaseStage::CollideWithStatic(RigidBody& body)
{
    if (IsResting(body) && !body.pushed)
        return;
    Geometry& set = m_staticBody.root;
    set.local = IdentityMatrix();
    set.next = &set;
    set.listCount = 1;

    // Only triangles whose bounds reach the body's box (its geometries and
    // sensor rays, where it is now) can touch it; the rest are dropped
    // before any is built. The contacts found are the same. A body that
    // moved far for its size also keeps those along the way it came.
    VECTOR3 lo, hi;
    body.ComputeWorldBounds(lo, hi);
    const bool fast = MovedFarForItsSize(body);
    if (fast)
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::fmin(lo[i], lo[i] - body.lastDisplacement[i]);
            hi[i] = std::fmax(hi[i], hi[i] - body.lastDisplacement[i]);
        }
    m_unique.clear();
    const StaticTriangle* triangles = nullptr;
    const float* vertices = nullptr;
    int32_t triangleCount = 0, vertexCount = -1;
    // The candidates: m_unique, or a level grid's list as it stands.
    const int32_t* candidates = nullptr;
    int32_t candidateCount = 0;
    if (const PhysicsTriangleQueryCallback query = m_world.GetTriangleQueryCallback())
    {
        const int32_t* indices = nullptr;
        int32_t indexCount = 0;
        // The query sees the box the triangles are kept for: a fast body's
        // includes the way it came.
        query(lo, hi, &indices, &triangles, &vertices, &indexCount, &triangleCount, &body);
        // A level grid's list starts with what the box touches, each
        // triangle once: that part is the candidates as it is. The rest is
        // the game's, for what lies around the body.
        const int32_t touching = TriangleGrid::TouchingPrefix(indices, indexCount, lo, hi);
        if (touching >= 0)
        {
            candidates = indices;
            candidateCount = std::min(indexCount, touching);
        }
        else
        {
            m_marks.Begin(triangleCount);
            GatherNear(indices, indexCount, triangles, triangleCount, vertices, -1, lo, hi);
        }
    }
    else
    {
        m_leaves.clear();
        m_mesh.Query(m_leaves, lo, hi);
        if (m_leaves.empty())
            return;
        triangles = m_mesh.GetTriangles();
        triangleCount = m_mesh.GetTriangleCount();
        vertices = m_mesh.GetVertices();
        vertexCount = m_mesh.GetVertexCount();
        m_marks.Begin(triangleCount);
        for (const StaticMeshNode* leaf : m_leaves)
            GatherNear(leaf->triangleIndices.data(), int32_t(leaf->triangleIndices.size()), triangles, triangleCount,
                       vertices, vertexCount, lo, hi);
    }
    if (!candidates)
    {
        candidates = m_unique.data();
        candidateCount = static_cast<int32_t>(m_unique.size());
    }
    if (candidateCount <= 0)
        return;
    set.SetTriangleSet(candidates, candidateCount, triangles, triangleCount, vertices, vertexCount);
    set.bodyMove = body.lastDisplacement;

    MATRIX bodyWorld = body.GetWorldMatrix();
    const MATRIX& identity = m_world.GetIdentity();
    ContactResult result;
    CollideBodyGeometries(result, body.root, bodyWorld, set, identity);
    if (fast)
    {
        // Gone through the surface, perhaps wholly: the way back out in front.
        ContactResult crossing;
        if (BoxCrossedTriangleSet(crossing, body.root, Compose(body.root.local, bodyWorld), body.lastDisplacement,
                                  set) &&
            (!result.contact || result.fromBehind || crossing.depth > result.depth))
        {
            crossing.geometryA = body.root.next;
            crossing.geometryB = &set;
            FinishBodyContact(result, crossing, bodyWorld, identity);
        }
    }
    const int32_t value = m_world.GetCollisionGroups().Get(body.collisionGroup, -1);
    // Degenerate road triangles never get this far, and a normal that cannot
    // be formed makes no contact row here either.
    const bool constrain =
        result.contact && (value & 1) && body.restState != 2 && m_contactHandler && IsValidContactNormal(result.normal);
    // One contact per step cannot hold a box that arrived fast or sank half
    // its thickness into the road: it stops one corner, and the box turns
    // about it and goes on down. Such a box also gets the other corners that
    // are under the surface.
    const bool holdCorners = constrain && (fast || result.depth > LeastHalfSize(body));
    if (constrain && fast)
    {
        TakeBackOutOfRoad(body, result);
        bodyWorld = body.GetWorldMatrix();
    }
    if (body.sensors)
        Sensor::TestSingle(body.sensors, bodyWorld, set, identity, nullptr);

    if (result.contact)
    {
        result.relativeVelocity = body.GetPointVelocity(result.pointA);
        if (constrain)
        {
            result.bodyA = &body;
            result.bodyB = &m_staticBody;
            m_contactHandler(m_world, &body, &m_staticBody, result);
            if (holdCorners)
                HoldCorners(body, bodyWorld, result);
        }
        const PhysicsContactCallback callback = m_world.GetContactCallback();
        if ((value & 2) && callback)
        {
            ContactReport& report = m_staticReport;
            report = ContactReport();
            FillReport(report, result);
            report.bodyA = &body;
            report.staticGeometry = &set;
            report.kindA = kReportKindRigid;
            report.kindB = 0;
            callback(&report);
        }
    }
    // The borrowed arrays are the callback's; let go of them.
    set.SetTriangleSet(nullptr, 0, nullptr, 0, nullptr);
    set.bodyMove = VECTOR3();
}

void NarrowPhaseStage::HoldCorners(RigidBody& body, const MATRIX& bodyWorld, const ContactResult& first)
{
    const Geometry& set = m_staticBody.root;
    const MATRIX& identity = m_world.GetIdentity();
    int32_t n = 0;
    int taken = 0;
    for (const Geometry* g = body.root.next; g && n < body.root.listCount && taken < kHeldCorners; g = g->next, ++n)
    {
        if (g->type != GEOMETRY_BOX)
            continue;
        ContactResult corners[8];
        // No deeper than the contact found: a surface far above a corner
        // (a bridge over the road) is not where the box came through.
        const int count = BoxCornersUnderTriangleSet(*g, Compose(g->local, bodyWorld), set, first.depth + 1e-4f,
                                                     !first.fromBehind, corners, 8);
        for (int k = 0; k < count && taken < kHeldCorners; ++k)
        {
            if (LengthSq(corners[k].pointA - first.worldPointA) < 1e-4f)
                continue;  // the contact already made
            ContactResult corner;
            corners[k].geometryA = g;
            corners[k].geometryB = &set;
            FinishBodyContact(corner, corners[k], bodyWorld, identity);
            corner.relativeVelocity = body.GetPointVelocity(corner.pointA);
            corner.bodyA = &body;
            corner.bodyB = &m_staticBody;
            m_contactHandler(m_world, &body, &m_staticBody, corner);
            ++taken;
        }
    }
}

void NarrowPhaseStage::CollideStatic()
{
    PhysicsBodyList* lists[] = {&m_world.EnabledRigidBodies(), &m_world.EnabledParticles()};
    for (PhysicsBodyList* list : lists)
        for (PhysicsBody* b = list->first; b; b = b->listNext)
            if (RigidBody* r = b->AsRigid())
                CollideWithStatic(*r);
    for (PhysicsBodyList* list : lists)
        for (PhysicsBody* b = list->first; b; b = b->listNext)
            if (RigidBody* r = b->AsRigid())
            {
                r->pushed = r->pushedThisStep != 0 ? 1 : 0;
                r->pushedThisStep = 0;
            }
}

void CollideBodies(PhysicsWorld& world)
{
    if (NarrowPhaseStage* stage = NarrowPhaseStage::Find(world))
        stage->CollideBodies();
}

void CollideStatic(PhysicsWorld& world)
{
    if (NarrowPhaseStage* stage = NarrowPhaseStage::Find(world))
        stage->CollideStatic();
}
