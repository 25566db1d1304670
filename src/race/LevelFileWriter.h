#pragma once
// Writes ".lvl" level files byte for byte as the level loader reads them:
// the level tool makes the demo levels with it and tests make their fixtures
// with it. Each record has its own function so that its layout can be checked
// on its own.
//
// Layout (little-endian; a string is an int32 byte count and the bytes):
//   4 floats header (ignored by the loader)
//   int32 light count; the first light: 4 bytes, then a 3x4 transform of 12
//     floats row by row; every further light: 28 bytes (skipped by the loader)
//   int32 object count; per object: string name, 3 floats position,
//     4 floats quaternion x, y, z, w, 3 floats scale
//   int32 spline count; per spline: string name, int32 looped, int32 segment
//     count, per segment 12 floats: P0, P3, P1, P2 (the end point second)
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FileWriter.h"
#include "platform/gfx/math/Math3D.h"

struct LevelLight {
    // Four bytes the loader passes over.
    std::array<uint8_t, 4> prefix{};
    // Three rows of three rotation terms and one translation term.
    std::array<float, 12> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
};

struct LevelObject {
    // The name gives the object its role (player, enemyN, checkpointN,A, chkN_model, src_key, start posts,
    // or a model name).
    std::string name;
    VECTOR3 position;
    // Stored as written: the loader conjugates it for level objects and takes it as it is for the starts.
    QUATERNION rotation{0, 0, 0, 1};
    VECTOR3 scale{1, 1, 1};
};

// One cubic Bezier piece of a road curve: start, first control, second
// control, end. The splines' reader (race/SplineRecord.h) reads it back.
struct LevelSplineSegment {
    VECTOR3 p0, p1, p2, p3;
};

struct LevelSpline {
    // "c_path", "left" or "right"; the loader drops any other.
    std::string name;
    int32_t looped = 1;
    std::vector<LevelSplineSegment> segments;
};

struct LevelFile {
    std::array<float, 4> header{};
    // The first light is written whole; the loader skips every further one at
    // 28 bytes, so of those only their first 28 bytes are written.
    std::vector<LevelLight> lights;
    std::vector<LevelObject> objects;
    std::vector<LevelSpline> splines;
};

inline constexpr int kLevelLightSize = 52;
inline constexpr int kLevelSkippedLightSize = 28;

void WriteLevelHeader(CPFileWriter& out, const std::array<float, 4>& header);
// The count and the records.
void WriteLevelLights(CPFileWriter& out, const std::vector<LevelLight>& lights);
// One whole light record (52 bytes).
void WriteLevelLight(CPFileWriter& out, const LevelLight& light);
void WriteLevelObject(CPFileWriter& out, const LevelObject& object);
void WriteLevelSpline(CPFileWriter& out, const LevelSpline& spline);

void WriteLevelFile(CPFileWriter& out, const LevelFile& file);
// The bytes of a whole file, for callers that keep them in memory.
std::vector<uint8_t> LevelFileBytes(const LevelFile& file);
