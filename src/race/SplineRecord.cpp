#include "race/SplineRecord.h"

#include <algorithm>
#include <cmath>

#include "core/FileReader.h"

namespace
{
VECTOR3 ReadPoint(CPFileReader& reader)
{
    VECTOR3 p;
    p.x = reader.ReadFloat();
    p.y = reader.ReadFloat();
    p.z = reader.ReadFloat();
    return p;
}
} // namespace

VECTOR3 SplineSegment::PointAt(float t) const
{
    const float u = 1.0f - t;
    const float b0 = u * u * u;
    const float b1 = 3.0f * t * u * u;
    const float b2 = 3.0f * t * t * u;
    const float b3 = t * t * t;
    return p0 * b0 + p1 * b1 + p2 * b2 + p3 * b3;
}

VECTOR3 SplineSegment::PointAtDistance(float d) const { return PointAt(d / length); }

void SplineSegment::ComputeLength()
{
    // The parameter steps by 0.1 in single precision while it stays within
    // 1; the last one reached is 0.90000004, not 1.
    float last = 0.0f;
    for (float t = 0.1f; t <= 1.0f; t += 0.1f)
        last = t;
    const VECTOR3 chord = PointAt(last) - p0;
    length = Vec3Length(&chord);
}

bool ReadSplineRecord(CPFileReader& reader, SplineRecord& record)
{
    record.segments.clear();
    record.name = reader.ReadString();
    record.looped = reader.ReadInt();
    const int32_t count = reader.ReadInt();
    if (reader.HasOverrun())
        return false;
    if (count < 0 || count > reader.GetRemaining() / kSplineSegmentBytes) {
        reader.SetPosition(-1); // to the end, with the overrun flag
        return false;
    }
    record.segments.resize(size_t(count));
    for (SplineSegment& segment : record.segments) {
        segment.p0 = ReadPoint(reader);
        segment.p3 = ReadPoint(reader);
        segment.p1 = ReadPoint(reader);
        segment.p2 = ReadPoint(reader);
        segment.ComputeLength();
    }
    return !reader.HasOverrun();
}

std::vector<SplineSegment> MakeBezierCircle(float radius, int segments, float z)
{
    const int n = std::max(segments, 1);
    const double step = 2.0 * M_PI / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    std::vector<SplineSegment> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step;
        SplineSegment& s = out[size_t(i)];
        s.p0 = VECTOR3(float(radius * std::cos(a0)), float(radius * std::sin(a0)), z);
        s.p3 = VECTOR3(float(radius * std::cos(a1)), float(radius * std::sin(a1)), z);
        s.p1 = s.p0 + VECTOR3(float(-k * std::sin(a0)), float(k * std::cos(a0)), 0.0f);
        s.p2 = s.p3 - VECTOR3(float(-k * std::sin(a1)), float(k * std::cos(a1)), 0.0f);
        s.ComputeLength();
    }
    return out;
}
