#pragma once
// One triangle of a triangle set: three indices into a vertex array of
// four-float vertices (x, y, z, unused), plus what the contact tests read.
#include <cstdint>

struct StaticTriangle
{
    int32_t vertexIndex[3] = {0, 0, 0};
    int32_t material = 0;
    // 0: full separating-axis test; 1: vertical corner test (boxes only);
    // anything else: boxes skip it. Spheres and capsules take mode 0 only.
    int32_t testMode = 0;
    // Carried through the box test; not read by the engine.
    int32_t userValue = 0;
};

// Vertex arrays hold four floats per vertex.
constexpr int kStaticVertexStride = 4;
