#pragma once
// The two vertex layouts the whole program draws with.
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

// Mesh vertex, format GFXFVF_SCENEVERTEX (0x2D2), 48 bytes.
struct CPVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;     // 0
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;  // 12
    GfxColor diffuse = 0;                   // 24
    GfxColor specular = 0;                  // 28
    float u0 = 0.0f, v0 = 0.0f;             // 32
    float u1 = 0.0f, v1 = 0.0f;             // 40
};
static_assert(sizeof(CPVertex) == 48, "the mesh vertex is 48 bytes");

// Pre-transformed screen vertex, format GFXFVF_SCREENVERTEX (0x144), 28
// bytes: pixels, where -0.5 lies on a pixel edge.
struct CPScreenVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, rhw = 1.0f;  // 0
    GfxColor diffuse = 0;                            // 16
    float u = 0.0f, v = 0.0f;                        // 20
};
static_assert(sizeof(CPScreenVertex) == 28, "the screen vertex is 28 bytes");
