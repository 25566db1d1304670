#pragma once
// Reads a ".lvl" file back for the tests of the demo levels, noting where
// each record starts. Every read is checked: a short or malformed file
// gives false.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "race/LevelFileWriter.h"

namespace race_test
{

struct ParsedLevel {
    LevelFile file;
    size_t lightCountAt = 0, objectCountAt = 0, splineCountAt = 0;
    std::vector<size_t> objectAt, splineAt; // where each record begins
};

class LevelBytes
{
public:
    explicit LevelBytes(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Take(void* out, size_t n)
    {
        if (n > m_bytes.size() - m_at)
            return false;
        std::memcpy(out, m_bytes.data() + m_at, n);
        m_at += n;
        return true;
    }
    bool Int(int32_t& v) { return Take(&v, 4); }
    bool Float(float& v) { return Take(&v, 4); }
    bool Vector(VECTOR3& v) { return Float(v.x) && Float(v.y) && Float(v.z); }
    bool String(std::string& s)
    {
        int32_t n = 0;
        if (!Int(n) || n < 0 || size_t(n) > m_bytes.size() - m_at)
            return false;
        s.assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), size_t(n));
        m_at += size_t(n);
        return true;
    }
    size_t At() const { return m_at; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

// False unless the whole file reads and nothing is left over.
inline bool ParseLevel(const std::vector<uint8_t>& bytes, ParsedLevel* out)
{
    LevelBytes in(bytes);
    for (float& f : out->file.header)
        if (!in.Float(f))
            return false;
    out->lightCountAt = in.At();
    int32_t lights = 0;
    if (!in.Int(lights) || lights < 0 || lights > 1000)
        return false;
    for (int32_t i = 0; i < lights; ++i) {
        LevelLight light;
        if (i == 0) {
            if (!in.Take(light.prefix.data(), 4))
                return false;
            for (float& f : light.transform)
                if (!in.Float(f))
                    return false;
        } else {
            uint8_t skipped[kLevelSkippedLightSize];
            if (!in.Take(skipped, sizeof(skipped)))
                return false;
        }
        out->file.lights.push_back(light);
    }
    out->objectCountAt = in.At();
    int32_t objects = 0;
    if (!in.Int(objects) || objects < 0 || objects > 100000)
        return false;
    for (int32_t i = 0; i < objects; ++i) {
        out->objectAt.push_back(in.At());
        LevelObject o;
        QUATERNION& q = o.rotation;
        if (!in.String(o.name) || !in.Vector(o.position) || !in.Float(q.x) || !in.Float(q.y) || !in.Float(q.z) ||
            !in.Float(q.w) || !in.Vector(o.scale))
            return false;
        out->file.objects.push_back(o);
    }
    out->splineCountAt = in.At();
    int32_t splines = 0;
    if (!in.Int(splines) || splines < 0 || splines > 100)
        return false;
    for (int32_t i = 0; i < splines; ++i) {
        out->splineAt.push_back(in.At());
        LevelSpline spline;
        int32_t count = 0;
        if (!in.String(spline.name) || !in.Int(spline.looped) || !in.Int(count) || count < 0 || count > 100000)
            return false;
        for (int32_t k = 0; k < count; ++k) {
            LevelSplineSegment s;
            if (!in.Vector(s.p0) || !in.Vector(s.p3) || !in.Vector(s.p1) || !in.Vector(s.p2))
                return false;
            spline.segments.push_back(s);
        }
        out->file.splines.push_back(spline);
    }
    return in.AtEnd();
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name with its trailing digits removed, as the level's naming rules cut it.
inline std::string CutName(const std::string& name)
{
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9')
        --end;
    return name.substr(0, end);
}

} // namespace race_test
