#pragma once
// Road curves for the race tests: straight segments, Bezier circles and
// rounded rectangles, as records, as level-file bytes and as built splines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "race/Spline.h"
#include "race/SplineRecord.h"

namespace race_test
{

// A straight segment from a to b with its control points at 1/3 and 2/3.
inline SplineSegment Straight(const VECTOR3& a, const VECTOR3& b)
{
    SplineSegment s;
    s.p0 = a;
    s.p1 = a + (b - a) * (1.0f / 3.0f);
    s.p2 = a + (b - a) * (2.0f / 3.0f);
    s.p3 = b;
    return s;
}

// A counter-clockwise circle about the origin of n quarter-or-smaller arcs.
inline std::vector<SplineSegment> Circle(float radius, int n)
{
    std::vector<SplineSegment> out;
    const double step = 2.0 * M_PI / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4.0) * radius;
    for (int i = 0; i < n; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step;
        SplineSegment s;
        s.p0 = VECTOR3(float(radius * std::cos(a0)), float(radius * std::sin(a0)), 0.0f);
        s.p3 = VECTOR3(float(radius * std::cos(a1)), float(radius * std::sin(a1)), 0.0f);
        s.p1 = s.p0 + VECTOR3(float(-k * std::sin(a0)), float(k * std::cos(a0)), 0.0f);
        s.p2 = s.p3 - VECTOR3(float(-k * std::sin(a1)), float(k * std::cos(a1)), 0.0f);
        out.push_back(s);
    }
    return out;
}

inline SplineRecord Record(const std::string& name, bool looped, std::vector<SplineSegment> segments)
{
    SplineRecord record;
    record.name = name;
    record.looped = looped ? 1 : 0;
    record.segments = std::move(segments);
    return record;
}

// The record's bytes as a level file holds them.
inline std::vector<uint8_t> RecordBytes(const SplineRecord& record)
{
    CPFileWriter writer("unused.lvl");
    WriteSplineRecord(writer, record);
    return writer.GetBytes();
}

// A spline loaded from the record's bytes; it must build.
inline std::unique_ptr<CPSpline> LoadSpline(const SplineRecord& record)
{
    const std::vector<uint8_t> bytes = RecordBytes(record);
    CPFileReader reader("Data\\Levels\\test.lvl");
    reader.LoadFromMemory(bytes.data(), bytes.size());
    auto spline = std::make_unique<CPSpline>();
    EXPECT_TRUE(spline->Load(reader));
    EXPECT_TRUE(reader.IsAtEnd());
    return spline;
}

} // namespace race_test
