#include "Geometry.h"

#include <cmath>

namespace makemeshes
{

namespace
{

constexpr float kPi = 3.14159265358979f;

CPVertex MakeVertex(const VECTOR3& p, const VECTOR3& n, float u, float v)
{
    CPVertex vertex;
    vertex.x = p.x, vertex.y = p.y, vertex.z = p.z;
    vertex.nx = n.x, vertex.ny = n.y, vertex.nz = n.z;
    vertex.diffuse = 0xFFFFFFFF;
    vertex.u0 = u, vertex.v0 = v;
    vertex.u1 = u, vertex.v1 = v;
    return vertex;
}

// Four corners in order, wound so that (p1 - p0) x (p2 - p0) points along
// the face's normal: the front face as the device culls.
void AddQuad(Mesh& mesh, const VECTOR3 corners[4], const VECTOR3& normal, float uScale = 1.0f, float vScale = 1.0f)
{
    const uint16_t base = uint16_t(mesh.vertices.size());
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        mesh.vertices.push_back(MakeVertex(corners[i], normal, uv[i][0] * uScale, uv[i][1] * vScale));
    for (uint16_t index : {0, 1, 2, 0, 2, 3})
        mesh.indices.push_back(uint16_t(base + index));
}

// The quad centred at c facing the unit normal n, spanning the half-size
// vectors u and v, which must satisfy u x v along n.
void AddFace(Mesh& mesh, const VECTOR3& c, const VECTOR3& n, const VECTOR3& u, const VECTOR3& v)
{
    const VECTOR3 corners[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
    AddQuad(mesh, corners, n);
}

// Local z becomes the chosen axis; the permutations are cyclic, so the
// winding stays right.
VECTOR3 AlongAxis(const VECTOR3& p, int axis)
{
    switch (axis) {
    case 0:
        return VECTOR3(p.z, p.x, p.y);
    case 1:
        return VECTOR3(p.y, p.z, p.x);
    default:
        return p;
    }
}

} // namespace

void Mesh::Add(const Mesh& other, const VECTOR3& offset)
{
    const uint16_t base = uint16_t(vertices.size());
    for (CPVertex v : other.vertices) {
        v.x += offset.x, v.y += offset.y, v.z += offset.z;
        vertices.push_back(v);
    }
    for (uint16_t index : other.indices)
        indices.push_back(uint16_t(base + index));
}

void Mesh::Bounds(VECTOR3* minimum, VECTOR3* maximum) const
{
    *minimum = *maximum = VECTOR3();
    for (size_t i = 0; i < vertices.size(); ++i) {
        const VECTOR3 p(vertices[i].x, vertices[i].y, vertices[i].z);
        if (i == 0) {
            *minimum = *maximum = p;
            continue;
        }
        Vec3Minimize(minimum, minimum, &p);
        Vec3Maximize(maximum, maximum, &p);
    }
}

Mesh Box(const VECTOR3& lo, const VECTOR3& hi)
{
    Mesh mesh;
    const VECTOR3 c = (lo + hi) * 0.5f;
    const VECTOR3 h = (hi - lo) * 0.5f;
    const VECTOR3 x(h.x, 0, 0), y(0, h.y, 0), z(0, 0, h.z);
    AddFace(mesh, c + x, VECTOR3(1, 0, 0), y, z);
    AddFace(mesh, c - x, VECTOR3(-1, 0, 0), z, y);
    AddFace(mesh, c + y, VECTOR3(0, 1, 0), z, x);
    AddFace(mesh, c - y, VECTOR3(0, -1, 0), x, z);
    AddFace(mesh, c + z, VECTOR3(0, 0, 1), x, y);
    AddFace(mesh, c - z, VECTOR3(0, 0, -1), y, x);
    return mesh;
}

Mesh Cylinder(float radius, float length, int axis, int sides)
{
    Mesh mesh;
    const float h = length * 0.5f;
    const VECTOR3 up = AlongAxis(VECTOR3(0, 0, 1), axis);
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(sides);
        const float a1 = 2.0f * kPi * float(i + 1) / float(sides);
        const VECTOR3 r0(std::cos(a0), std::sin(a0), 0), r1(std::cos(a1), std::sin(a1), 0);
        const uint16_t base = uint16_t(mesh.vertices.size());
        const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        // The side: smooth normals pointing out from the axis.
        mesh.vertices.push_back(MakeVertex(AlongAxis(r0 * radius - VECTOR3(0, 0, h), axis), AlongAxis(r0, axis), u0, 1));
        mesh.vertices.push_back(MakeVertex(AlongAxis(r1 * radius - VECTOR3(0, 0, h), axis), AlongAxis(r1, axis), u1, 1));
        mesh.vertices.push_back(MakeVertex(AlongAxis(r1 * radius + VECTOR3(0, 0, h), axis), AlongAxis(r1, axis), u1, 0));
        mesh.vertices.push_back(MakeVertex(AlongAxis(r0 * radius + VECTOR3(0, 0, h), axis), AlongAxis(r0, axis), u0, 0));
        for (uint16_t index : {0, 1, 2, 0, 2, 3})
            mesh.indices.push_back(uint16_t(base + index));
        // The two caps, as fans around their centres.
        for (float side : {1.0f, -1.0f}) {
            const uint16_t first = uint16_t(mesh.vertices.size());
            const VECTOR3 centre(0, 0, side * h);
            const VECTOR3 normal = up * side;
            mesh.vertices.push_back(MakeVertex(AlongAxis(centre, axis), normal, 0.5f, 0.5f));
            mesh.vertices.push_back(MakeVertex(AlongAxis(centre + r0 * radius, axis), normal, 0.5f + 0.5f * r0.x,
                                               0.5f + 0.5f * r0.y));
            mesh.vertices.push_back(MakeVertex(AlongAxis(centre + r1 * radius, axis), normal, 0.5f + 0.5f * r1.x,
                                               0.5f + 0.5f * r1.y));
            if (side > 0)
                mesh.indices.insert(mesh.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2)});
            else
                mesh.indices.insert(mesh.indices.end(), {first, uint16_t(first + 2), uint16_t(first + 1)});
        }
    }
    return mesh;
}

Mesh Sheet(float width, float height, int columns, int rows, float (*lift)(float x, float z, float phase), float phase)
{
    Mesh mesh;
    for (int side = 0; side < 2; ++side) {
        // The front faces -y; the back is the same grid wound the other way.
        const VECTOR3 normal(0, side == 0 ? -1.0f : 1.0f, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const float x0 = width * float(c) / float(columns), x1 = width * float(c + 1) / float(columns);
                const float z0 = height * float(r) / float(rows), z1 = height * float(r + 1) / float(rows);
                auto at = [&](float x, float z) { return VECTOR3(x, lift(x, z, phase), z); };
                VECTOR3 corners[4] = {at(x0, z0), at(x1, z0), at(x1, z1), at(x0, z1)};
                if (side == 1)
                    std::swap(corners[1], corners[3]);
                AddQuad(mesh, corners, normal);
            }
    }
    return mesh;
}

Mesh Ground(float size, float tile)
{
    Mesh mesh;
    const float s = size * 0.5f;
    const VECTOR3 corners[4] = {VECTOR3(-s, -s, 0), VECTOR3(s, -s, 0), VECTOR3(s, s, 0), VECTOR3(-s, s, 0)};
    AddQuad(mesh, corners, VECTOR3(0, 0, 1), size / tile, size / tile);
    return mesh;
}

} // namespace makemeshes
