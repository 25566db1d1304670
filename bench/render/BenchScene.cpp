#include "BenchScene.h"

#include <cmath>

namespace
{
CPVertex Vertex(float x, float y, float z, const VECTOR3& normal, float u, float v)
{
    CPVertex p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.nx = normal.x;
    p.ny = normal.y;
    p.nz = normal.z;
    p.diffuse = 0xFFFFFFFFu;
    p.u0 = u;
    p.v0 = v;
    return p;
}

// A g x g grid of quads, two triangles each, clockwise on screen (the side
// the default culling keeps) seen from above (+z) by a z-up camera.
template <class Place> BenchMesh Grid(int g, Place place)
{
    BenchMesh mesh;
    for (int j = 0; j <= g; ++j)
        for (int i = 0; i <= g; ++i)
            mesh.vertices.push_back(place(float(i) / float(g), float(j) / float(g)));
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            const uint16_t a = uint16_t(j * (g + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + g + 1),
                           d = uint16_t(c + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
        }
    return mesh;
}

// The grid size whose 2 g^2 triangles come nearest to the target.
int GridFor(int triangles) { return std::max(1, int(std::lround(std::sqrt(double(triangles) / 2.0)))); }
}

int BenchScene::TotalTriangles() const
{
    int total = 0;
    for (const BenchMesh& tile : tiles)
        total += tile.Triangles();
    return total + copyMesh.Triangles() * int(copyWorlds.size()) + int(particles.size()) * 2;
}

BenchScene MakeBenchScene(const BenchSceneDesc& desc)
{
    BenchScene scene;
    const int side = 4;
    const float tileSize = 2.0f * BenchSceneDesc::kLevelHalf / float(side);
    const int tileGrid = GridFor(int(desc.triangles * BenchSceneDesc::kLevelShare / BenchSceneDesc::kTiles));
    for (int ty = 0; ty < side; ++ty)
        for (int tx = 0; tx < side; ++tx) {
            const VECTOR3 centre(-BenchSceneDesc::kLevelHalf + (float(tx) + 0.5f) * tileSize,
                                 -BenchSceneDesc::kLevelHalf + (float(ty) + 0.5f) * tileSize, 0.0f);
            scene.tileCentres.push_back(centre);
            scene.tiles.push_back(Grid(tileGrid, [&](float s, float t) {
                const float x = (s - 0.5f) * tileSize, y = (t - 0.5f) * tileSize;
                const float wx = x + centre.x, wy = y + centre.y;
                const float z = 2.0f * std::sin(wx * 0.05f) * std::cos(wy * 0.05f);
                return Vertex(x, y, z, VECTOR3(0, 0, 1), s * 4.0f, t * 4.0f);
            }));
        }

    // A dome of radius 4 over a square.
    const int copyGrid =
        GridFor(int(desc.triangles * BenchSceneDesc::kOwnShare / BenchSceneDesc::kCopies));
    scene.copyMesh = Grid(copyGrid, [](float s, float t) {
        const float x = (s - 0.5f) * 8.0f, y = (t - 0.5f) * 8.0f;
        const float r2 = std::max(0.0f, 16.0f - x * x - y * y);
        const float z = std::sqrt(r2);
        VECTOR3 n(x, y, z > 0.0f ? z : 1.0f);
        Vec3Normalize(&n, &n);
        return Vertex(x, y, z, n, s, t);
    });
    for (int i = 0; i < BenchSceneDesc::kCopies; ++i) {
        MATRIX world;
        const float angle = float(i) * 6.2831853f / float(BenchSceneDesc::kCopies);
        MatrixTranslation(&world, 60.0f * std::cos(angle), 60.0f * std::sin(angle), 4.0f);
        scene.copyWorlds.push_back(world);
    }

    const int particleTriangles = desc.triangles - scene.TotalTriangles();
    const int particles = std::max(0, particleTriangles / 2);
    uint32_t seed = 12345;
    auto random = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < particles; ++i)
        scene.particles.push_back(VECTOR3((random() - 0.5f) * 120.0f, (random() - 0.5f) * 120.0f, 5.0f + random() * 20.0f));
    return scene;
}

void WriteParticles(const BenchScene& scene, int frame, const VECTOR3& right, const VECTOR3& up, CPVertex* vertices,
                    uint16_t* indices, uint16_t base)
{
    const float s = scene.particleSize;
    const VECTOR3 r = right * s, u = up * s;
    VECTOR3 facing;
    Vec3Cross(&facing, &right, &up);
    for (size_t i = 0; i < scene.particles.size(); ++i) {
        VECTOR3 c = scene.particles[i];
        c.z += 0.1f * float((frame + int(i)) % 20);
        const VECTOR3 corners[4] = {c - r - u, c + r - u, c + r + u, c - r + u};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int k = 0; k < 4; ++k)
            vertices[i * 4 + size_t(k)] = Vertex(corners[k].x, corners[k].y, corners[k].z, -facing, uv[k][0], uv[k][1]);
        const uint16_t a = uint16_t(base + i * 4);
        // Clockwise on screen, the side the default culling keeps.
        const uint16_t quad[6] = {a, uint16_t(a + 2), uint16_t(a + 1), a, uint16_t(a + 3), uint16_t(a + 2)};
        std::copy(quad, quad + 6, indices + i * 6);
    }
}

void BakeScene(const BenchScene& scene, const VECTOR3& right, const VECTOR3& up, std::vector<CPVertex>& vertices,
               std::vector<uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    auto append = [&](const BenchMesh& mesh, const MATRIX& world) {
        const uint32_t base = uint32_t(vertices.size());
        for (CPVertex v : mesh.vertices) {
            VECTOR3 p(v.x, v.y, v.z), n(v.nx, v.ny, v.nz);
            Vec3TransformCoord(&p, &p, &world);
            Vec3TransformNormal(&n, &n, &world);
            v.x = p.x, v.y = p.y, v.z = p.z, v.nx = n.x, v.ny = n.y, v.nz = n.z;
            vertices.push_back(v);
        }
        for (uint16_t i : mesh.indices)
            indices.push_back(base + i);
    };
    for (size_t t = 0; t < scene.tiles.size(); ++t) {
        MATRIX world;
        MatrixTranslation(&world, scene.tileCentres[t].x, scene.tileCentres[t].y, scene.tileCentres[t].z);
        append(scene.tiles[t], world);
    }
    for (const MATRIX& world : scene.copyWorlds)
        append(scene.copyMesh, world);
    BenchMesh cloud;
    cloud.vertices.resize(scene.particles.size() * 4);
    cloud.indices.resize(scene.particles.size() * 6);
    // Written in chunks that fit 16-bit indices.
    MATRIX identity;
    MatrixIdentity(&identity);
    const size_t chunk = 16000;
    for (size_t first = 0; first < scene.particles.size(); first += chunk) {
        BenchScene part;
        part.particleSize = scene.particleSize;
        part.particles.assign(scene.particles.begin() + long(first),
                              scene.particles.begin() + long(std::min(first + chunk, scene.particles.size())));
        BenchMesh piece;
        piece.vertices.resize(part.particles.size() * 4);
        piece.indices.resize(part.particles.size() * 6);
        // Frame 0 positions for particle i of the whole cloud: the drift uses
        // the index in the whole list.
        WriteParticles(part, int(first), right, up, piece.vertices.data(), piece.indices.data(), 0);
        append(piece, identity);
    }
}
