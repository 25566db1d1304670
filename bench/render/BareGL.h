#pragma once
// The lower bound of the render benchmark: a plain OpenGL 3.3 program on its
// own headless context that draws the whole scene from one static vertex and
// index buffer with one shader program in one call: the same per-vertex
// light (one directional light and an ambient term), linear fog and one
// mip-mapped texture, into an offscreen colour and 16-bit depth target of the
// renderer's size, with the same clip conventions and culling.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

class GfxGLContext;

struct BareLighting {
    VECTOR3 direction;   // of the light, world space
    float diffuse[3];
    float ambient[3];
    float fogStart, fogEnd;
};

class BareGLProgram
{
public:
    BareGLProgram();
    ~BareGLProgram();

    bool Create(int width, int height, std::string* error);
    void Upload(const std::vector<CPVertex>& vertices, const std::vector<uint32_t>& indices,
                const std::vector<uint32_t>& textureArgb, int textureSize);
    // One frame: depth cleared (the renderer clears depth only), one draw.
    void Draw(const MATRIX& view, const MATRIX& projection, const BareLighting& lighting);
    // Waits until the GPU (llvmpipe's threads) has drawn everything.
    void Finish();
    // Fraction of the pixels that are not black (a check that both sides
    // draw the same picture).
    double Coverage();

private:
    std::unique_ptr<GfxGLContext> m_context;
    int m_width = 0, m_height = 0;
    unsigned m_fbo = 0, m_colour = 0, m_depth = 0, m_program = 0, m_vao = 0, m_vbo = 0, m_ibo = 0, m_texture = 0;
    int m_indexCount = 0;
};
