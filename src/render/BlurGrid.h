#pragma once
// The radial-blur grid: 4 x 4 screen cells (5 x 5 screen vertices), each
// vertex with the unit direction from the blur centre. It is kept up to
// date for a radial blur; nothing draws it yet.
#include <cstdint>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "render/Vertex.h"

class CPBlurGrid
{
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 4;
    static constexpr int kVertexCount = (kColumns + 1) * (kRows + 1);
    static constexpr int kIndexCount = kColumns * kRows * 6;

    // The arrays exist from the start, unfilled.
    CPBlurGrid();

    // Lays the vertices over a screen of this size, centre in the middle.
    void Fill(int screenWidth, int screenHeight);
    // Directions from the centre (width / 2, (v + 1) * height / 2): v = -1
    // puts it on the top edge, 0 in the middle, 1 on the bottom edge.
    void UpdateDirections(float v, int screenWidth, int screenHeight);

    bool IsFilled() const { return m_filled; }
    const std::vector<CPScreenVertex>& GetVertices() const { return m_vertices; }
    const std::vector<VECTOR2>& GetDirections() const { return m_directions; }
    const std::vector<uint16_t>& GetIndices() const { return m_indices; }

    float GetRadialBlur() const { return m_radialBlur; }
    void SetRadialBlur(float value) { m_radialBlur = value; }

private:
    std::vector<CPScreenVertex> m_vertices;
    std::vector<VECTOR2> m_directions;
    std::vector<uint16_t> m_indices;
    std::vector<CPScreenVertex> m_work;  // second vertex array, for drawing
    float m_radialBlur = 0.0f;
    bool m_filled = false;
};
