#include "Geometry.h"

#include <cmath>
#include <utility>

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

// Four corners of a flat face in either order: wound so that the face
// looks along the outward normal.
void AddFacing(Mesh& mesh, VECTOR3 corners[4], const VECTOR3& outward, float uScale = 1.0f, float vScale = 1.0f)
{
    const VECTOR3 a = corners[1] - corners[0], b = corners[2] - corners[0];
    VECTOR3 n;
    Vec3Cross(&n, &a, &b);
    if (Vec3Dot(&n, &outward) < 0.0f)
        std::swap(corners[1], corners[3]);
    AddQuad(mesh, corners, outward, uScale, vScale);
}

VECTOR3 Unit(const VECTOR3& v)
{
    VECTOR3 n;
    Vec3Normalize(&n, &v);
    return n;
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

Mesh Prism(const Outline& outline, float x0, float x1)
{
    Mesh mesh;
    const size_t n = outline.size();
    if (n < 3)
        return mesh;
    // The two side faces as fans from the first point.
    for (int side = 0; side < 2; ++side) {
        const float x = side == 0 ? x1 : x0;
        const VECTOR3 normal(side == 0 ? 1.0f : -1.0f, 0, 0);
        float ylo = outline[0].first, yhi = ylo, zlo = outline[0].second, zhi = zlo;
        for (const auto& [y, z] : outline) {
            ylo = std::fmin(ylo, y), yhi = std::fmax(yhi, y);
            zlo = std::fmin(zlo, z), zhi = std::fmax(zhi, z);
        }
        const uint16_t base = uint16_t(mesh.vertices.size());
        for (const auto& [y, z] : outline)
            mesh.vertices.push_back(MakeVertex(VECTOR3(x, y, z), normal, (y - ylo) / std::fmax(yhi - ylo, 1e-3f),
                                               1.0f - (z - zlo) / std::fmax(zhi - zlo, 1e-3f)));
        for (size_t i = 1; i + 1 < n; ++i) {
            const uint16_t a = base, b = uint16_t(base + i), c = uint16_t(base + i + 1);
            if (side == 0)
                mesh.indices.insert(mesh.indices.end(), {a, b, c});
            else
                mesh.indices.insert(mesh.indices.end(), {a, c, b});
        }
    }
    // The faces around the outline, facing out of it.
    for (size_t i = 0; i < n; ++i) {
        const auto [y0, z0] = outline[i];
        const auto [y1, z1] = outline[(i + 1) % n];
        const VECTOR3 outward = Unit(VECTOR3(0, z1 - z0, -(y1 - y0)));
        VECTOR3 corners[4] = {VECTOR3(x0, y0, z0), VECTOR3(x1, y0, z0), VECTOR3(x1, y1, z1), VECTOR3(x0, y1, z1)};
        AddFacing(mesh, corners, outward);
    }
    return mesh;
}

Mesh Cone(float bottomRadius, float topRadius, float height, int sides)
{
    Mesh mesh;
    for (int i = 0; i < sides; ++i) {
        const float a0 = 2.0f * kPi * float(i) / float(sides), a1 = 2.0f * kPi * float(i + 1) / float(sides);
        const VECTOR3 r0(std::cos(a0), std::sin(a0), 0), r1(std::cos(a1), std::sin(a1), 0);
        const float u0 = float(i) / float(sides), u1 = float(i + 1) / float(sides);
        const VECTOR3 up(0, 0, bottomRadius - topRadius);
        const VECTOR3 n0 = Unit(r0 * height + up), n1 = Unit(r1 * height + up);
        const uint16_t base = uint16_t(mesh.vertices.size());
        mesh.vertices.push_back(MakeVertex(r0 * bottomRadius, n0, u0, 1));
        mesh.vertices.push_back(MakeVertex(r1 * bottomRadius, n1, u1, 1));
        mesh.vertices.push_back(MakeVertex(r1 * topRadius + VECTOR3(0, 0, height), n1, u1, 0));
        mesh.vertices.push_back(MakeVertex(r0 * topRadius + VECTOR3(0, 0, height), n0, u0, 0));
        // A point at the top leaves the quad's upper edge of zero length:
        // only its lower triangle is kept.
        if (topRadius > 0.0f)
            mesh.indices.insert(mesh.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                     uint16_t(base + 2), uint16_t(base + 3)});
        else
            mesh.indices.insert(mesh.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2)});
        for (int cap = 0; cap < 2; ++cap) {
            const float radius = cap == 0 ? bottomRadius : topRadius;
            if (radius <= 0.0f)
                continue;
            const float z = cap == 0 ? 0.0f : height;
            const VECTOR3 normal(0, 0, cap == 0 ? -1.0f : 1.0f);
            const uint16_t first = uint16_t(mesh.vertices.size());
            mesh.vertices.push_back(MakeVertex(VECTOR3(0, 0, z), normal, 0.5f, 0.5f));
            mesh.vertices.push_back(MakeVertex(r0 * radius + VECTOR3(0, 0, z), normal, 0.5f + 0.5f * r0.x,
                                               0.5f + 0.5f * r0.y));
            mesh.vertices.push_back(MakeVertex(r1 * radius + VECTOR3(0, 0, z), normal, 0.5f + 0.5f * r1.x,
                                               0.5f + 0.5f * r1.y));
            if (cap == 1)
                mesh.indices.insert(mesh.indices.end(), {first, uint16_t(first + 1), uint16_t(first + 2)});
            else
                mesh.indices.insert(mesh.indices.end(), {first, uint16_t(first + 2), uint16_t(first + 1)});
        }
    }
    return mesh;
}

Mesh Sphere(float radius, int rings, int sides)
{
    Mesh mesh;
    auto at = [&](int ring, int side) {
        const float theta = kPi * float(ring) / float(rings);
        const float phi = 2.0f * kPi * float(side) / float(sides);
        return VECTOR3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            const VECTOR3 p[4] = {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)};
            const uint16_t base = uint16_t(mesh.vertices.size());
            for (int k = 0; k < 4; ++k) {
                const int side = s + (k == 1 || k == 2 ? 1 : 0), ring = r + (k >= 2 ? 1 : 0);
                mesh.vertices.push_back(
                    MakeVertex(p[k] * radius, p[k], float(side) / float(sides), float(ring) / float(rings)));
            }
            // Seen from outside, (p0, p3, p2) turns counter-clockwise.
            mesh.indices.insert(mesh.indices.end(), {base, uint16_t(base + 3), uint16_t(base + 2), base,
                                                     uint16_t(base + 2), uint16_t(base + 1)});
        }
    return mesh;
}

Mesh Torus(float radius, float tube, int axis, int sides, int tubeSides)
{
    Mesh mesh;
    auto at = [&](int i, int j, VECTOR3* normal) {
        const float a = 2.0f * kPi * float(i) / float(sides), b = 2.0f * kPi * float(j) / float(tubeSides);
        const VECTOR3 out(std::cos(a), std::sin(a), 0);
        *normal = AlongAxis(out * std::cos(b) + VECTOR3(0, 0, std::sin(b)), axis);
        return AlongAxis(out * (radius + tube * std::cos(b)) + VECTOR3(0, 0, tube * std::sin(b)), axis);
    };
    for (int i = 0; i < sides; ++i)
        for (int j = 0; j < tubeSides; ++j) {
            VECTOR3 n[4];
            VECTOR3 corners[4] = {at(i, j, &n[0]), at(i + 1, j, &n[1]), at(i + 1, j + 1, &n[2]), at(i, j + 1, &n[3])};
            const VECTOR3 a = corners[1] - corners[0], b = corners[2] - corners[0];
            VECTOR3 face;
            Vec3Cross(&face, &a, &b);
            const VECTOR3 mean = n[0] + n[1] + n[2] + n[3];
            const uint16_t base = uint16_t(mesh.vertices.size());
            for (int k = 0; k < 4; ++k)
                mesh.vertices.push_back(MakeVertex(corners[k], n[k], float(i) / float(sides), float(j) / float(tubeSides)));
            if (Vec3Dot(&face, &mean) >= 0.0f)
                mesh.indices.insert(mesh.indices.end(), {base, uint16_t(base + 1), uint16_t(base + 2), base,
                                                         uint16_t(base + 2), uint16_t(base + 3)});
            else
                mesh.indices.insert(mesh.indices.end(), {base, uint16_t(base + 2), uint16_t(base + 1), base,
                                                         uint16_t(base + 3), uint16_t(base + 2)});
        }
    return mesh;
}

Mesh Cross(float halfWidth, float halfDepth, float halfHeight)
{
    Mesh mesh;
    const VECTOR3 planes[2][3] = {{VECTOR3(halfWidth, 0, 0), VECTOR3(0, 0, halfHeight), VECTOR3(0, -1, 0)},
                                  {VECTOR3(0, halfDepth, 0), VECTOR3(0, 0, halfHeight), VECTOR3(1, 0, 0)}};
    for (const auto& plane : planes)
        for (float side : {1.0f, -1.0f}) {
            const VECTOR3 u = plane[0], v = plane[1];
            VECTOR3 corners[4] = {-u - v, u - v, u + v, -u + v};
            AddFacing(mesh, corners, plane[2] * side);
        }
    return mesh;
}

Mesh Floor(float x0, float y0, float x1, float y1, float tile)
{
    Mesh mesh;
    VECTOR3 corners[4] = {VECTOR3(x0, y0, 0), VECTOR3(x1, y0, 0), VECTOR3(x1, y1, 0), VECTOR3(x0, y1, 0)};
    const float u = tile > 0.0f ? (x1 - x0) / tile : 1.0f, v = tile > 0.0f ? (y1 - y0) / tile : 1.0f;
    AddFacing(mesh, corners, VECTOR3(0, 0, 1), std::fabs(u), std::fabs(v));
    return mesh;
}

Mesh Band(Mesh mesh, int band)
{
    for (CPVertex& v : mesh.vertices) {
        const float t = std::fmin(std::fmax(v.v0, 0.0f), 1.0f);
        v.v0 = v.v1 = (float(band) + 0.125f + 0.75f * t) / float(kBands);
    }
    return mesh;
}

Mesh Turned(Mesh mesh, int axis, int quarterTurns)
{
    // One quarter turn takes the axis after this one onto the one after that.
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (CPVertex& v : mesh.vertices)
        for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i) {
            float* p[3] = {&v.x, &v.y, &v.z};
            float* n[3] = {&v.nx, &v.ny, &v.nz};
            *p[a] = -std::exchange(*p[b], *p[a]);
            *n[a] = -std::exchange(*n[b], *n[a]);
        }
    return mesh;
}

} // namespace makemeshes
