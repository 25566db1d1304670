#pragma once
// Simple solids for the demo models, as vertex and index lists in a node's
// own frame (z up). Every face gets its own vertices, so normals are flat
// and texture coordinates run 0..1 across each face.
#include <cstdint>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

namespace makemeshes
{

struct Mesh {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;

    // Appends another mesh, moved by offset.
    void Add(const Mesh& other, const VECTOR3& offset = VECTOR3());
    // The bounds of the vertex positions (zero when there are none).
    void Bounds(VECTOR3* minimum, VECTOR3* maximum) const;
};

// An axis-aligned box between two corners.
Mesh Box(const VECTOR3& minimum, const VECTOR3& maximum);
// A closed cylinder of the given radius along the x axis (axis = 0), the y
// axis (1) or the z axis (2), centred on the origin, with sides segments.
Mesh Cylinder(float radius, float length, int axis, int sides);
// A grid of quads in the x-z plane facing -y, from (0, 0) to (width,
// height), whose vertices are moved along y by lift(x, z).
Mesh Sheet(float width, float height, int columns, int rows, float (*lift)(float x, float z, float phase),
           float phase);
// A flat square at z = 0 facing up, centred on the origin; the texture
// repeats every tile units.
Mesh Ground(float size, float tile);

} // namespace makemeshes
