#include "race/LevelFileReader.h"

#include <cmath>

namespace
{

// The smallest object record: an empty name and ten floats.
constexpr int64_t kSmallestObjectRecord = 4 + 10 * 4;
// The smallest spline record: an empty name, looped and no segments.
constexpr int64_t kSmallestSplineRecord = 4 + 4 + 4;

VECTOR3 ReadVector(CPFileReader& in)
{
    VECTOR3 v;
    v.x = in.ReadFloat();
    v.y = in.ReadFloat();
    v.z = in.ReadFloat();
    return v;
}

bool Fail(std::string& reason, const std::string& text)
{
    reason = text;
    return false;
}

} // namespace

bool ReadLevelRecords(CPFileReader& in, LevelFile& out, int32_t& splineCount, std::string& reason)
{
    out = LevelFile();
    splineCount = 0;
    for (float& f : out.header)
        f = in.ReadFloat();

    const int32_t lights = in.ReadInt();
    if (in.HasOverrun())
        return Fail(reason, "it ends in its header");
    if (lights < 0)
        return Fail(reason, "its light count is negative");
    if (lights > 0) {
        const int64_t bytes = kLevelLightSize + int64_t(lights - 1) * kLevelSkippedLightSize;
        if (bytes > in.GetRemaining())
            return Fail(reason, "its " + std::to_string(lights) + " lights run past its end");
        LevelLight light;
        in.Read(light.prefix.data(), int(light.prefix.size()));
        for (float& f : light.transform)
            f = in.ReadFloat();
        out.lights.push_back(light);
        // The further records are not used; only the first is kept.
        in.SetPosition(in.GetPosition() + int((lights - 1) * kLevelSkippedLightSize));
    }

    const int32_t objects = in.ReadInt();
    if (in.HasOverrun())
        return Fail(reason, "it ends before its object count");
    if (objects < 0)
        return Fail(reason, "its object count is negative");
    if (int64_t(objects) * kSmallestObjectRecord > in.GetRemaining())
        return Fail(reason, "its " + std::to_string(objects) + " objects run past its end");
    out.objects.reserve(size_t(objects));
    for (int32_t i = 0; i < objects; ++i) {
        LevelObject object;
        object.name = in.ReadString();
        object.position = ReadVector(in);
        object.rotation.x = in.ReadFloat();
        object.rotation.y = in.ReadFloat();
        object.rotation.z = in.ReadFloat();
        object.rotation.w = in.ReadFloat();
        object.scale = ReadVector(in);
        if (in.HasOverrun())
            return Fail(reason, "object " + std::to_string(i) + " runs past its end");
        out.objects.push_back(std::move(object));
    }

    splineCount = in.ReadInt();
    if (in.HasOverrun())
        return Fail(reason, "it ends before its spline count");
    if (splineCount < 0)
        return Fail(reason, "its spline count is negative");
    if (int64_t(splineCount) * kSmallestSplineRecord > in.GetRemaining())
        return Fail(reason, "its " + std::to_string(splineCount) + " splines run past its end");
    return true;
}

bool IsFiniteLevelObject(const LevelObject& object)
{
    const float values[10] = {object.position.x, object.position.y, object.position.z, object.rotation.x,
                              object.rotation.y, object.rotation.z, object.rotation.w, object.scale.x,
                              object.scale.y,    object.scale.z};
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}
