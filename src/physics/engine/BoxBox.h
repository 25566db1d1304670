#pragma once
// Oriented box against oriented box: a separating-axis test over the three
// face normals of each box and the nine edge-edge crosses. The records here
// are shared with the box-triangle test.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct Geometry;
struct ContactResult;

// A box placed in the world for one test.
struct BoxFrame
{
    BoxFrame(const Geometry& box, const MATRIX& world);

    const Geometry* geometry;
    VECTOR3 axis[3];    // unit axes u0, u1, u2 in world coordinates
    VECTOR3 centre;     // c
    VECTOR3 scaled[3];  // e_k = h_k * u_k
    float half[3];      // h_k
    bool cornersValid = false;
    VECTOR3 corners[8];

    // c +/- e0 +/- e1 +/- e2 with e0 the slowest sign to change, starting at
    // all plus.
    void ComputeCorners();
};

// The outcome of a box test.
struct BoxContact
{
    VECTOR3 pointA;  // on the first box
    VECTOR3 pointB;  // on the second shape
    VECTOR3 normal;
    // Two face directions; written by the box-triangle face test only.
    VECTOR3 tangent1;
    VECTOR3 tangent2;
    // The winning edges (start, end) of an edge-edge axis.
    VECTOR3 edgeA[2];
    VECTOR3 edgeB[2];
    float depth = 100000.0f;
    uint8_t contact = 0;
    uint8_t edgeContact = 0;
};

// Face axis k of owner against the other box; false when it separates.
bool BoxFaceAxisTest(const BoxFrame& owner, BoxContact& result, const BoxFrame& other, int k);
// Edge axis uA_i x uB_j; false when it separates.
bool BoxEdgeAxisTest(const BoxFrame& a, BoxContact& state, const BoxFrame& b, int i, int j);
// Interior closest points of state's two edges into result's points; false
// when the edges are degenerate, parallel or the points fall outside.
bool EdgeContactPoints(const BoxContact& state, BoxContact& result);
// Returns result.contact. Point A lies on box A, point B on box B and the
// normal points from B towards A.
bool BoxBoxTest(const BoxFrame& a, BoxContact& result, const BoxFrame& b);
// Where two boxes in contact (normal from B towards A, through the points
// pointA on A and pointB on B, depth) press on each other: the middle of the
// corners of each that lie as deep as the deepest one, within a tolerance,
// and inside the other box. One corner gives that corner; two boxes lying
// face on face give the middle of the face they share. False when no
// corner qualifies.
bool BoxBoxPressurePoint(const BoxFrame& a, const BoxFrame& b, const VECTOR3& normal, const VECTOR3& pointA,
                         const VECTOR3& pointB, float depth, VECTOR3& centre);
// The corners themselves (up to 16); returns how many.
int BoxBoxPressingCorners(const BoxFrame& a, const BoxFrame& b, const VECTOR3& normal, const VECTOR3& pointA,
                          const VECTOR3& pointB, float depth, VECTOR3* corners);

// Two boxes lying face on face (upper on lower, `up` the unit normal from
// the lower towards the upper): three points spread over the patch the two
// faces share, about its middle, so that a body carried on them has its
// centre well inside their triangle. Corners would not do: three corners of
// a square put the centre on the triangle's edge, and the box balances on
// that diagonal and rocks over to the fourth corner. The triangle follows
// the upper box's own face axes, pointing one way or, turned, the other:
// a caller that turns it every other step evens out the lean a triangle's
// uneven shape gives. Writes each point on the upper box's face (own) and
// on the lower box's face (other); returns 3, or 0 when the faces are not
// nearly parallel or share too small a patch.
int BoxBoxFaceSupports(const BoxFrame& upper, const BoxFrame& lower, const VECTOR3& up, bool turned,
                       VECTOR3* ownPoints, VECTOR3* otherPoints);

void CollideBoxBox(ContactResult& result, const Geometry& boxA, const MATRIX& worldA, const Geometry& boxB,
                   const MATRIX& worldB);
