#pragma once
// Boxes against triangles: the triangle records shared by every triangle
// test, the box's 13-axis separating test and the vertical corner test, and
// the drivers for a triangle set and a single triangle.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct BoxContact;
struct BoxFrame;
struct ContactResult;
struct Geometry;
struct StaticTriangle;

// One triangle in world coordinates, built for each test (or taken from a
// prepared StaticTriangle).
struct WorldTriangle
{
    VECTOR3 v[3];
    VECTOR3 e[3];  // e0 = v1 - v0, e1 = v2 - v1, e2 = v0 - v2
    VECTOR3 u[3];  // the edges as unit vectors (zero for a zero edge)
    VECTOR3 n;     // unit normal of e0 x e1; zero for a degenerate triangle
    float d = 0.0f;

    void Build(const VECTOR3& v0, const VECTOR3& v1, const VECTOR3& v2);
    bool IsDegenerate() const { return n.x == 0.0f && n.y == 0.0f && n.z == 0.0f; }
};

// Fetches a triangle of a vertex array (vertexCount < 0: not range-checked)
// into tri, from its prepared shape when it has one. False when a vertex
// index is out of range or the triangle has no normal.
bool FetchStaticTriangle(const StaticTriangle& triangle, const float* vertices, int32_t vertexCount,
                         WorldTriangle& tri);
// Fetches triangle `index` of a triangle-set geometry into tri. False (the
// triangle is skipped) when the index or one of its vertex indices is out of
// range, or when the triangle has no normal.
bool FetchSetTriangle(const Geometry& set, int32_t index, WorldTriangle& tri, const StaticTriangle*& record);
// The same for a triangle whose bounds must also touch the box [lo, hi]:
// a triangle clear of it is skipped before anything is built.
bool FetchSetTriangleNear(const Geometry& set, int32_t index, const VECTOR3& lo, const VECTOR3& hi, WorldTriangle& tri,
                          const StaticTriangle*& record);

// Full separating-axis test; returns result.contact. The normal points from
// the triangle's side that holds the box centre, unless frontOnly is set
// (the static road): then no axis pushes against n, and a box whose centre
// is behind the triangle is pushed out on the front side, along n. A
// triangle that can give no depth of at least `giveUpBelow` is given up
// early, as no contact. `cameThroughFront` (the box lay wholly in front of
// the plane before its last move): a push that would run nearly along the
// surface is replaced by the push along n.
bool BoxTriangleTest(BoxFrame& box, const WorldTriangle& tri, BoxContact& result, bool frontOnly = false,
                     float giveUpBelow = -3.0e38f, bool cameThroughFront = false);
// Box corners projected along world y onto the triangle; records the deepest
// corner below the plane.
bool BoxTriangleVerticalTest(BoxFrame& box, const WorldTriangle& tri, BoxContact& result);

// The deepest contact of the box with the set's triangles, from the side of
// their fronts (the road); a surface the box lies behind without having
// come through it in the set's body move (a wall's far face) only when no
// other triangle touches the box (result.fromBehind).
void CollideBoxTriangleSet(ContactResult& result, const Geometry& box, const MATRIX& world, const Geometry& set);
// A box whose centre went from in front of a full-test triangle to behind it
// during its last move (from centre - move to centre) has passed through
// the surface, perhaps wholly: the contact, with the triangle crossed first,
// that takes it back out through the front. Points, normal (the triangle's),
// depth (the box's whole reach below the plane) and material B.
bool BoxCrossedTriangleSet(ContactResult& result, const Geometry& box, const MATRIX& world, const VECTOR3& move,
                           const Geometry& set);
// The corners of a box that lie behind a full-test triangle whose face is
// over them (the corner seen along the triangle's normal falls inside it),
// at most `maxDepth` deep, each with its nearest such surface: point A (the
// corner), point B (on the surface), normal, depth and material B. Returns
// how many were written, deepest first, at most `capacity` (up to 8).
// `skipBacks` leaves out the surfaces whose plane the box centre lies
// behind and lay behind before the set's body move too (see ContactResult's
// fromBehind).
int BoxCornersUnderTriangleSet(const Geometry& box, const MATRIX& world, const Geometry& set, float maxDepth,
                               bool skipBacks, ContactResult* out, int capacity);
void CollideBoxTriangle(ContactResult& result, const Geometry& box, const MATRIX& world, const Geometry& triangle,
                        const MATRIX& triangleWorld);
