#pragma once
// A collision shape. Bodies own a singly linked list of them plus one
// embedded root geometry, always a box, that bounds the whole list so a body
// pair can be rejected with one test.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

struct StaticTriangle;

enum GeometryType : int32_t
{
    GEOMETRY_TRIANGLE = 2,      // three vertex indices into a vertex array, owner frame
    GEOMETRY_BOX = 3,           // centred on the local origin, half sizes along local axes
    GEOMETRY_SPHERE = 4,        // centred on the local origin
    GEOMETRY_CAPSULE = 5,       // segment -h..+h along local y, swept by the radius
    GEOMETRY_TRIANGLE_SET = 6,  // static triangles chosen for one body, world vertices
    GEOMETRY_POINT_LIST = 7,    // bounds only, no pair test
    GEOMETRY_CONVEX = 8,        // convex polyhedron block
};

struct Geometry
{
    // --- shape data (only the fields of the current type are meaningful) ---
    VECTOR3 halfSize = VECTOR3(0.5f, 0.5f, 0.5f);  // box
    float radius = 0.0f;                     // sphere, capsule
    float radiusSquared = 0.0f;              // sphere, capsule
    float halfLength = 0.0f;                 // capsule: half the axis segment

    // Point list and convex polyhedron: points of four floats, local frame.
    const float* points = nullptr;
    int32_t pointCount = 0;
    const void* polyhedron = nullptr;  // convex polyhedron data block

    // Triangle set: the candidate indices into the triangle array, tested in
    // this order. A triangle count or vertex count below 0 means "unknown"
    // (no range check on that array).
    const int32_t* triangleIndices = nullptr;
    int32_t triangleIndexCount = 0;
    const StaticTriangle* triangles = nullptr;
    int32_t triangleCount = -1;
    // Single triangle: vertex indices into the vertex array.
    int32_t vertexIndex[3] = {0, 0, 0};
    // Triangle set and single triangle: four floats per vertex.
    const float* vertices = nullptr;
    int32_t vertexCount = -1;
    // Triangle set: how far the body tested against it moved in its last
    // step. A surface whose plane the body was behind before that move and
    // still is was not come through: it is the back of a wall.
    VECTOR3 bodyMove;

    // Row-major 4x4: rows 0-2 are the shape's axes in the owner frame, row 3
    // its origin; the last column is not read.
    MATRIX local = MATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

    float boxRadius = 0.0f;    // length of the half sizes; not read by collision
    float pointMargin = 0.0f;  // scales the point-list bounds
    int32_t type = GEOMETRY_BOX;
    int32_t material = 0;  // index into the world's 256-entry material table

    // Mass properties; written by Reset only, not read by collision.
    float mass = 1.0f;
    float inertia[4] = {2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 0.0f};
    float massWords[9] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0};

    // --- list links (not touched by Reset or by the shape copy of FitBoundingGeometry) ---
    // Next geometry of the owner's list; in a body's root geometry, the head.
    Geometry* next = nullptr;
    // In a body's root geometry only: number of geometries in the list.
    int32_t listCount = 0;

    // Full sizes in, half sizes stored.
    void SetBox(float sx, float sy, float sz);
    void SetBox(const VECTOR3& size) { SetBox(size.x, size.y, size.z); }
    // Collides as a capsule along local y.
    void SetCylinder(float diameter, float length);
    void SetSphere(float r);
    void SetTriangle(int32_t i0, int32_t i1, int32_t i2, const float* vertexArray, int32_t count = -1);
    void SetTriangleSet(const int32_t* indices, int32_t indexCount, const StaticTriangle* triangleArray,
                        int32_t triangleArrayCount, const float* vertexArray, int32_t vertexArrayCount = -1);
    void SetLocalTransform(const MATRIX& matrix) { local = matrix; }
    void SetLocalPosition(float x, float y, float z);

    void SetMaterial(int32_t index) { material = index; }
    int32_t GetMaterial() const { return material; }
    int32_t GetType() const { return type; }

    // Back to a freshly taken geometry: unit box, identity transform,
    // material 0, unit mass. The list links stay.
    void Reset();

    // Axis-aligned bounds of the shape in its owner's frame. Writes nothing
    // and returns false for triangle sets and single triangles.
    bool GetParentBounds(VECTOR3& minOut, VECTOR3& maxOut) const;

    // Called on a body's root geometry: makes it bound the list it heads
    // (the first listCount entries reached through next).
    // One box in the list: becomes a copy of that box. Otherwise an
    // axis-aligned box around all entries. An empty list changes nothing.
    void FitBoundingGeometry();

    // Copies every shape field (everything but the list links) from other.
    void CopyShapeFrom(const Geometry& other);
};
