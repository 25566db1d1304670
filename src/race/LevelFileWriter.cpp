#include "race/LevelFileWriter.h"

namespace
{

void WriteVector(CPFileWriter& out, const VECTOR3& v)
{
    out.WriteFloat(v.x);
    out.WriteFloat(v.y);
    out.WriteFloat(v.z);
}

std::vector<uint8_t> LightBytes(const LevelLight& light)
{
    CPFileWriter bytes("");
    WriteLevelLight(bytes, light);
    return bytes.GetBytes();
}

} // namespace

void WriteLevelHeader(CPFileWriter& out, const std::array<float, 4>& header)
{
    for (float f : header)
        out.WriteFloat(f);
}

void WriteLevelLight(CPFileWriter& out, const LevelLight& light)
{
    out.Write(light.prefix.data(), int(light.prefix.size()));
    for (float f : light.transform)
        out.WriteFloat(f);
}

void WriteLevelLights(CPFileWriter& out, const std::vector<LevelLight>& lights)
{
    out.WriteInt(int32_t(lights.size()));
    for (size_t i = 0; i < lights.size(); ++i) {
        if (i == 0)
            WriteLevelLight(out, lights[i]);
        else
            out.Write(LightBytes(lights[i]).data(), kLevelSkippedLightSize);
    }
}

void WriteLevelObject(CPFileWriter& out, const LevelObject& object)
{
    out.WriteString(object.name);
    WriteVector(out, object.position);
    out.WriteFloat(object.rotation.x);
    out.WriteFloat(object.rotation.y);
    out.WriteFloat(object.rotation.z);
    out.WriteFloat(object.rotation.w);
    WriteVector(out, object.scale);
}

void WriteLevelSpline(CPFileWriter& out, const LevelSpline& spline)
{
    out.WriteString(spline.name);
    out.WriteInt(spline.looped);
    out.WriteInt(int32_t(spline.segments.size()));
    for (const LevelSplineSegment& s : spline.segments) {
        WriteVector(out, s.p0);
        WriteVector(out, s.p3);
        WriteVector(out, s.p1);
        WriteVector(out, s.p2);
    }
}

void WriteLevelFile(CPFileWriter& out, const LevelFile& file)
{
    WriteLevelHeader(out, file.header);
    WriteLevelLights(out, file.lights);
    out.WriteInt(int32_t(file.objects.size()));
    for (const LevelObject& object : file.objects)
        WriteLevelObject(out, object);
    out.WriteInt(int32_t(file.splines.size()));
    for (const LevelSpline& spline : file.splines)
        WriteLevelSpline(out, spline);
}

std::vector<uint8_t> LevelFileBytes(const LevelFile& file)
{
    CPFileWriter out("");
    WriteLevelFile(out, file);
    return out.GetBytes();
}
