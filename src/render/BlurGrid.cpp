#include "render/BlurGrid.h"

CPBlurGrid::CPBlurGrid()
    : m_vertices(kVertexCount), m_directions(kVertexCount), m_indices(kIndexCount), m_work(kVertexCount)
{
}

void CPBlurGrid::Fill(int screenWidth, int screenHeight)
{
    const float cellWidth = float(screenWidth) / kColumns;
    const float cellHeight = float(screenHeight) / kRows;
    m_radialBlur = 0.0f;
    for (int r = 0; r <= kRows; ++r) {
        for (int c = 0; c <= kColumns; ++c) {
            float x = c * cellWidth;
            float y = r * cellHeight;
            // The outer vertices sit on the pixel edges of the screen.
            if (r == 0 || r == kRows)
                y -= 0.5f;
            if (c == 0 || c == kColumns)
                x -= 0.5f;
            CPScreenVertex& v = m_vertices[r * (kColumns + 1) + c];
            v.x = x;
            v.y = y;
            v.z = 1.0f;
            v.rhw = 1.0f;
            v.diffuse = 0xffffffffu;
            v.u = float(c) / kColumns;
            v.v = float(r) / kRows;
        }
    }
    int n = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const uint16_t a = uint16_t(r * (kColumns + 1) + c);
            const uint16_t b = uint16_t((r + 1) * (kColumns + 1) + c);
            for (uint16_t i : {a, uint16_t(a + 1), b, b, uint16_t(a + 1), uint16_t(b + 1)})
                m_indices[n++] = i;
        }
    }
    m_filled = true;
    UpdateDirections(0.0f, screenWidth, screenHeight);
}

void CPBlurGrid::UpdateDirections(float v, int screenWidth, int screenHeight)
{
    const VECTOR2 centre(float(screenWidth) / 2.0f, (v + 1.0f) * float(screenHeight) / 2.0f);
    for (int i = 0; i < kVertexCount; ++i) {
        VECTOR2 d(m_vertices[i].x - centre.x, m_vertices[i].y - centre.y);
        Vec2Normalize(&m_directions[i], &d);
    }
}
