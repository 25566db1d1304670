#pragma once
// A road curve as a level file stores it: a name, a looped flag and a chain
// of cubic Bezier segments. Each segment is 12 little-endian floats in the
// order P0, P3, P1, P2 (the end point before the two control points).
//
// The reader trusts nothing: the segment count is checked against what the
// file still holds before anything is allocated, and a record cut short
// leaves the reader's overrun flag set.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"

class CPFileReader;

// One cubic Bezier segment: start p0, control points p1 and p2, end p3.
struct SplineSegment {
    VECTOR3 p0, p1, p2, p3;
    // The chord from p0 to the point at parameter 0.9 (not the arc length):
    // the curve's own measure, which the pieces of the ring are spaced by.
    float length = 0.0f;

    // (1-t)^3 p0 + 3t(1-t)^2 p1 + 3t^2(1-t) p2 + t^3 p3, in single precision.
    VECTOR3 PointAt(float t) const;
    // The point at parameter d / length; the caller keeps length above 0.
    VECTOR3 PointAtDistance(float d) const;
    // Sets length from the four points.
    void ComputeLength();
};

struct SplineRecord {
    std::string name;
    int32_t looped = 0;
    // Points as named (p0, p1, p2, p3), whatever the file's order; the
    // lengths are computed by the reader.
    std::vector<SplineSegment> segments;
};

// A counter-clockwise circle about (0, 0, z) in the given number of
// segments (at least 1), starting on +x: the shape of the demo track and of
// the tests' and benchmarks' rings. The control points lie 4/3 tan(a/4) r
// along the tangents, a being a segment's angle.
std::vector<SplineSegment> MakeBezierCircle(float radius, int segments, float z = 0.0f);

// Bytes of one segment in the file.
constexpr int kSplineSegmentBytes = 12 * 4;

// Reads one record at the reader's cursor. False when the record is cut
// short or its segment count is negative or larger than the bytes left can
// hold; the reader is then at its end with its overrun flag set, and the
// record holds what was read before the fault (no segments). The level
// file writer (race/LevelFileWriter.h) writes the record.
bool ReadSplineRecord(CPFileReader& reader, SplineRecord& record);
