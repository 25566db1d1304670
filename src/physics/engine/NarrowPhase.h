#pragma once
// Shape dispatch and the per-body-pair contact search of the narrow phase.
// World matrices are row-major with the axes in rows 0-2 and the position
// in row 3.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct ContactResult;
struct Geometry;

// Most geometries of one body that the several-against-several search takes
// into account.
constexpr int kMaxCandidateGeometries = 100;
// A body found deeper than this in the road, after a move into it that made
// that depth, is taken back along the move to this depth.
constexpr float kDeepRoadContact = 0.1f;
// Corners of a fast or sunken box taken against the road besides its contact.
constexpr int kHeldCorners = 3;

// One contact between two single geometries with given world transforms:
// points, normal (from B towards A), depth, contact flag and, for
// triangles, material B. Pairs the engine cannot test give no contact.
void CollideShapes(ContactResult& result, const Geometry& a, const MATRIX& worldA, const Geometry& b,
                   const MATRIX& worldB);

// The deepest contact between two bodies given their root geometries (which
// head their lists) and their world matrices. On contact the points are also
// given relative to the body positions and in the body frames, and the
// geometries and materials are recorded.
void CollideBodyGeometries(ContactResult& result, const Geometry& rootA, const MATRIX& worldA,
                           const Geometry& rootB, const MATRIX& worldB);

// The body-level fields of a contact between two shapes (`best`, with
// world points and both geometries set) of bodies placed by worldA and
// worldB: points relative to the bodies and in their frames, materials.
void FinishBodyContact(ContactResult& result, const ContactResult& best, const MATRIX& worldA, const MATRIX& worldB);

// Two unit vectors perpendicular to the normal (zero for a zero normal).
void ContactTangents(VECTOR3& tangent1, VECTOR3& tangent2, const VECTOR3& normal);

// A usable contact normal: finite with at least one component of 1e-6.
bool IsValidContactNormal(const VECTOR3& normal);

// ---------------------------------------------------------------------------
// The two narrow-phase stages of a world's sub-step.

#include <vector>

#include "physics/engine/ContactReport.h"
#include "physics/engine/PhysicsBody.h"
#include "physics/engine/TriangleMarks.h"
#include "physics/engine/TriangleMesh.h"

class PhysicsWorld;
class RigidBody;

// Takes a valid contact of a pair whose collision-group value has bit 1
// (the contact-constraint stage). bodyB is the static body for contacts
// with the static triangles.
using NarrowPhaseContactHandler = void (*)(PhysicsWorld& world, PhysicsBody* bodyA, PhysicsBody* bodyB,
                                           ContactResult& contact);
// The stack group of a rigid body (0: none); two rigid bodies of the same
// non-zero group are not tested against each other.
using NarrowPhaseStackGroupQuery = int32_t (*)(const RigidBody& body);

// The narrow-phase state of one world: the static body with its triangle-set
// geometry, the world's own static mesh, the report records and the work
// arrays. Constructing it installs the world's collideBodies and
// collideStatic hooks, which find the stage through a registry; destroying
// it (before or after the world) leaves the registry, and the hooks then do
// nothing.
class NarrowPhaseStage
{
public:
    explicit NarrowPhaseStage(PhysicsWorld& world);
    ~NarrowPhaseStage();
    NarrowPhaseStage(const NarrowPhaseStage&) = delete;
    NarrowPhaseStage& operator=(const NarrowPhaseStage&) = delete;

    // The stage attached to a world, or null.
    static NarrowPhaseStage* Find(const PhysicsWorld& world);

    void SetContactHandler(NarrowPhaseContactHandler handler) { m_contactHandler = handler; }
    void SetStackGroupQuery(NarrowPhaseStackGroupQuery query) { m_stackGroupOf = query; }

    // Searched when the world has no triangle query callback. Fill it with
    // StaticMesh::Build (or lay it out directly) before stepping.
    StaticMesh& GetStaticMesh() { return m_mesh; }
    // The body that static contacts name as body B (kind 0).
    PhysicsBody& GetStaticBody() { return m_staticBody; }
    const Geometry& GetStaticGeometry() const { return m_staticBody.root; }

    // Body pairs of the broad phase's overlap list.
    void CollideBodies();
    // Enabled rigid bodies and particles against the static triangles; then
    // every such body's pushed mark takes its pushed-this-step flag.
    void CollideStatic();

private:
    void CollideWithStatic(RigidBody& body);
    // Contacts for the other corners of the body's boxes that are under the
    // road, besides `first`: constraints only, not reported.
    void HoldCorners(RigidBody& body, const MATRIX& bodyWorld, const ContactResult& first);
    // Appends to m_unique the candidates that can touch the box [lo, hi]:
    // each triangle once, in first-seen order, skipping indices out of
    // range and triangles that can make no contact. Vertical-test triangles
    // (mode 1) are kept whatever their bounds: they reach below themselves.
    void GatherNear(const int32_t* indices, int32_t count, const StaticTriangle* triangles, int32_t triangleCount,
                    const float* vertices, int32_t vertexCount, const VECTOR3& lo, const VECTOR3& hi);

    PhysicsWorld& m_world;
    PhysicsBody m_staticBody;
    StaticMesh m_mesh;
    std::vector<const StaticMeshNode*> m_leaves;
    std::vector<int32_t> m_unique;
    TriangleMarks m_marks;
    ContactReport m_pairReport;
    ContactReport m_staticReport;
    NarrowPhaseContactHandler m_contactHandler = nullptr;
    NarrowPhaseStackGroupQuery m_stackGroupOf = nullptr;
};

// The hook functions NarrowPhaseStage installs; they do nothing for a world
// without a stage.
void CollideBodies(PhysicsWorld& world);
void CollideStatic(PhysicsWorld& world);
