#pragma once
// Simple solids for the demo models, as vertex and index lists in a node's
// own frame (z up). Every face gets its own vertices, so normals are flat
// and texture coordinates run 0..1 across each face.
#include <cstdint>
#include <utility>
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

// A convex outline in the y-z plane, given counter-clockwise as seen from
// +x (y to the right, z up), pushed out between x0 and x1: the side view of
// a car body is one such outline.
using Outline = std::vector<std::pair<float, float>>;
Mesh Prism(const Outline& outline, float x0, float x1);
// A closed cone or truncated cone standing on z = 0 up to height, with sides
// segments; a radius of 0 makes a point and no cap there.
Mesh Cone(float bottomRadius, float topRadius, float height, int sides);
// A sphere of rings x sides quads centred on the origin.
Mesh Sphere(float radius, int rings, int sides);
// A ring of the given radius and tube radius around the x (0), y (1) or z
// (2) axis through the origin.
Mesh Torus(float radius, float tube, int axis, int sides, int tubeSides);
// Two crossed quads, both seen from either side: one in the x-z plane of
// halfWidth by halfHeight and one in the y-z plane of halfDepth by
// halfHeight. Glows and muzzle flares are drawn with it.
Mesh Cross(float halfWidth, float halfDepth, float halfHeight);
// A flat quad at z = 0 facing up, from (x0, y0) to (x1, y1), its texture
// repeated every tile units (0: once across).
Mesh Floor(float x0, float y0, float x1, float y1, float tile = 0.0f);

// The models' textures are atlases of kBands horizontal bands (paint,
// trim, glass, dark...): Band squeezes the mesh's first texture
// coordinates into band k, leaving a margin so filtering stays inside it.
constexpr int kBands = 4;
Mesh Band(Mesh mesh, int band);
// The mesh turned about the x (0), y (1) or z (2) axis by quarter turns,
// counter-clockwise as seen from the axis' positive end.
Mesh Turned(Mesh mesh, int axis, int quarterTurns);

} // namespace makemeshes
