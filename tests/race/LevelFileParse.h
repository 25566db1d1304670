#pragma once
// Reads a ".lvl" file back for the tests of the demo levels, noting where
// each record starts. A short or malformed file gives false.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "race/LevelFileReader.h"
#include "race/LevelFileWriter.h"
#include "race/SplineRecord.h"

namespace race_test
{

struct ParsedLevel {
    LevelFile file;
    size_t lightCountAt = 0, objectCountAt = 0, splineCountAt = 0;
    std::vector<size_t> objectAt, splineAt; // where each record begins
};

// False unless the whole file reads (with the game's own readers) and
// nothing is left over. The objects' offsets follow from their sizes; the
// splines' are where the reader stood.
inline bool ParseLevel(const std::vector<uint8_t>& bytes, ParsedLevel* out)
{
    CPFileReader in("level.lvl");
    in.LoadFromMemory(bytes.data(), bytes.size());
    int32_t splines = 0;
    std::string reason;
    if (!ReadLevelRecords(in, out->file, splines, reason))
        return false;
    out->lightCountAt = 16;
    out->objectCountAt = out->lightCountAt + 4 +
                         (out->file.lights.empty() ? 0 : kLevelLightSize +
                                                             (out->file.lights.size() - 1) * kLevelSkippedLightSize);
    size_t at = out->objectCountAt + 4;
    for (const LevelObject& o : out->file.objects) {
        out->objectAt.push_back(at);
        at += 4 + o.name.size() + 40;
    }
    out->splineCountAt = at;
    if (size_t(in.GetPosition()) != at + 4)
        return false;
    for (int32_t i = 0; i < splines; ++i) {
        out->splineAt.push_back(size_t(in.GetPosition()));
        SplineRecord record;
        if (!ReadSplineRecord(in, record))
            return false;
        LevelSpline spline{record.name, record.looped, {}};
        for (const SplineSegment& s : record.segments)
            spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
        out->file.splines.push_back(spline);
    }
    return in.IsAtEnd() && !in.HasOverrun();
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
