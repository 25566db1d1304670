#pragma once
// The race track of a level as one closed centre line, and the land it runs
// through. Everything makelevels writes comes from here: the splines, the
// drawn road and ground, the road's collision mesh and the minimap, so that
// they agree.
//
// The line is sampled densely at equal steps of its length s (metres,
// 0 <= s < length, wrapping). A point beside the line is given by s and
// its sideways offset d, positive to the left of the driving direction
// (the world is z up, so "left" is z x forward).
#include <functional>
#include <vector>

#include "platform/gfx/math/Math3D.h"

namespace makelevels
{

// The land's height without the track: gentle hills.
float HillHeight(float x, float y);

struct TrackPoint {
    VECTOR3 position; // on the road's centre, at its surface
    VECTOR3 forward;  // unit, horizontal
    VECTOR3 left;     // unit, horizontal
    float curvature;  // 1 / radius, positive in a left bend (smoothed)
    float bank;       // the road surface falls by bank per metre towards the bend's inside
};

struct NearestPoint {
    float s = 0.0f;
    float d = 0.0f;        // signed sideways offset
    float distance = 1e9f; // horizontal distance to the line
};

class Track
{
public:
    // The road's half-widths: the asphalt, its kerbs, and the band the
    // collision mesh covers (the road and an apron on each side).
    static constexpr float kRoadHalf = 7.0f;
    static constexpr float kKerbHalf = 8.6f;
    static constexpr float kApronHalf = 16.0f;
    // The land keeps to the road's surface this far out, then bends back to
    // the hills over kBlend metres.
    static constexpr float kFlatHalf = 14.0f;
    static constexpr float kBlend = 26.0f;

    // shape(u) for u in [0, 1) traces the closed line once, in the driving
    // direction; it is resampled by length.
    explicit Track(const std::function<VECTOR2(double u)>& shape);

    float GetLength() const { return m_length; }
    // The point at s (any value: s wraps).
    TrackPoint At(float s) const;
    // The road surface's height at (s, d); d beyond the kerbs continues the
    // road's plane.
    float SurfaceHeight(float s, float d) const;
    // The world point at (s, d) on the road's surface.
    VECTOR3 Place(float s, float d) const;
    // The nearest point of the line to (x, y), searched within radius.
    NearestPoint Nearest(float x, float y, float radius) const;
    // The land's height at (x, y): the road's plane lowered a little near
    // the road (under the drawn road), blending into the hills further out.
    float GroundHeight(float x, float y) const;
    // The smallest bend radius and the smallest distance between two parts
    // of the line more than a bend apart: checks for a shape.
    float MinimumRadius() const;
    float MinimumSeparation() const;

private:
    static constexpr float kStep = 0.5f;
    static constexpr float kBucket = 16.0f;

    int Index(float s) const;
    void BuildBuckets();

    std::vector<TrackPoint> m_points;
    float m_length = 0.0f;
    // The samples by square buckets of kBucket metres, for Nearest.
    float m_originX = 0.0f, m_originY = 0.0f;
    int m_columns = 0, m_rows = 0;
    std::vector<std::vector<int>> m_buckets;
};

} // namespace makelevels
