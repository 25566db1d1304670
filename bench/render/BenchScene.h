#pragma once
// The scene both sides of the render benchmark draw: a level of ground
// tiles (static meshes sorted into the quadtree), copies of one mesh drawn
// from their own named buffers with world matrices, and a particle-like
// cloud of quads rewritten into the ring every frame. Each part is built
// once as plain triangle lists in world space, so the bare GL program can
// draw exactly the same triangles.
#include <cstdint>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

struct BenchMesh {
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    int Triangles() const { return int(indices.size() / 3); }
};

struct BenchSceneDesc {
    int triangles = 10000;  // total target
    // Shares of the total: level tiles, own-buffer copies, particles.
    static constexpr double kLevelShare = 0.7;
    static constexpr double kOwnShare = 0.2;
    static constexpr int kTiles = 16;      // 4 x 4, one quadtree leaf each at quadlevels 2
    static constexpr int kCopies = 20;     // own-buffer copies of one mesh
    static constexpr float kLevelHalf = 100.0f;
};

struct BenchScene {
    // Tiles in the tile's own frame (centred on tileCentres[i]).
    std::vector<BenchMesh> tiles;
    std::vector<VECTOR3> tileCentres;
    // The shared mesh of the copies, in its own frame, and their worlds.
    BenchMesh copyMesh;
    std::vector<MATRIX> copyWorlds;
    // Quads of the particle cloud (centres), camera facing.
    std::vector<VECTOR3> particles;
    float particleSize = 1.5f;

    int TotalTriangles() const;
};

BenchScene MakeBenchScene(const BenchSceneDesc& desc);
// The particle quads for a frame: 4 vertices and 6 indices per particle;
// they drift with the frame number, as particles do.
void WriteParticles(const BenchScene& scene, int frame, const VECTOR3& right, const VECTOR3& up, CPVertex* vertices,
                    uint16_t* indices, uint16_t base);
// The whole scene in world space as one list (32-bit indices), particles as
// of frame 0.
void BakeScene(const BenchScene& scene, const VECTOR3& right, const VECTOR3& up, std::vector<CPVertex>& vertices,
               std::vector<uint32_t>& indices);
