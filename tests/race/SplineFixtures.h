#pragma once
// Road curves for the race tests: straight segments and Bezier circles, as
// records, as level-file bytes and as built splines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "race/LevelFileWriter.h"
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

// A counter-clockwise circle about the origin in n segments.
inline std::vector<SplineSegment> Circle(float radius, int n) { return MakeBezierCircle(radius, n); }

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
    LevelSpline spline;
    spline.name = record.name;
    spline.looped = record.looped;
    for (const SplineSegment& s : record.segments)
        spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
    CPFileWriter writer("unused.lvl");
    WriteLevelSpline(writer, spline);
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
