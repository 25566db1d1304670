#include "race/SplineRecord.h"

#include "core/FileReader.h"
#include "core/FileWriter.h"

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

void WritePoint(CPFileWriter& writer, const VECTOR3& p)
{
    writer.WriteFloat(p.x);
    writer.WriteFloat(p.y);
    writer.WriteFloat(p.z);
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

void WriteSplineRecord(CPFileWriter& writer, const SplineRecord& record)
{
    writer.WriteString(record.name);
    writer.WriteInt(record.looped);
    writer.WriteInt(int32_t(record.segments.size()));
    for (const SplineSegment& segment : record.segments) {
        WritePoint(writer, segment.p0);
        WritePoint(writer, segment.p3);
        WritePoint(writer, segment.p1);
        WritePoint(writer, segment.p2);
    }
}
