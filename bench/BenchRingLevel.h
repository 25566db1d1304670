#pragma once
// The parts of a race benchmark's level: files written into the benchmark's
// game folder, points and headings on a circle about the origin, the round
// splines of a ring track, a box model for the cars and the scenery, the
// 200 trees beside the ring, participants whose own steps do nothing, and
// the singletons a level loads through.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "race/GameData.h"
#include "platform/gfx/math/Math3D.h"
#include "race/LevelFileWriter.h"
#include "race/Participant.h"
#include "race/SplineRecord.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFileWriter.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"

namespace bench_ring
{

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
inline void WriteText(const std::string& path, const std::string& text) { WriteBytes(path, {text.begin(), text.end()}); }

inline VECTOR3 OnCircle(float radius, float degrees, float z = 0.0f)
{
    const float a = degrees * 3.1415927f / 180.0f;
    return VECTOR3(radius * std::cos(a), radius * std::sin(a), z);
}

// Turning the models' forward (-y) onto the heading, degrees from +x.
inline QUATERNION Facing(float degrees)
{
    QUATERNION q;
    const VECTOR3 up(0, 0, 1);
    QuaternionRotationAxis(&q, &up, (degrees + 90.0f) * 3.1415927f / 180.0f);
    return q;
}

inline LevelSpline Ring(const std::string& name, float radius)
{
    LevelSpline spline;
    spline.name = name;
    for (const SplineSegment& s : MakeBezierCircle(radius, 8))
        spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
    return spline;
}

// "Data\Meshes\box.x": a triangle with a part box of half-size 1.
inline void WriteBoxMesh()
{
    MeshNode node = MakeBoxedTriangleNode("box", 1);
    MeshFile mesh;
    mesh.roots = {node};
    WriteBytes("Data/Meshes/box.x", MeshFileBytes(mesh, false));
}

// 200 trees 20 to 60 units off either side of the ring, the same every run.
inline void AddTrees(LevelFile& file, float radius)
{
    SeedRand(1);
    for (int i = 0; i < 200; ++i) {
        const float r = radius + (i % 2 ? 20.0f : -20.0f) + float(Rand() % 40) * (i % 2 ? 1.0f : -1.0f);
        file.objects.push_back(
            {"tree" + std::to_string(i), OnCircle(r, float(Rand() % 360)), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
    }
}

class QuietParticipant : public IPParticipant
{
};

class QuietFactory : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override { return new QuietParticipant(); }
};

// Made once the renderer has started, let go (in the reverse order) before
// it stops and after the level is deleted.
struct LevelSingletons {
    void Make()
    {
        scripts = std::make_unique<CPScriptManager>();
        library = std::make_unique<CPRenderObjectManager>();
        audio = std::make_unique<CNAudio>();
        animations = std::make_unique<CPAnimationManager>();
        gameData = std::make_unique<CPGameData>();
        particles = std::make_unique<CPParticlesManager>();
    }
    void Release()
    {
        particles.reset();
        gameData.reset();
        animations.reset();
        audio.reset();
        library.reset();
        scripts.reset();
    }

    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CNAudio> audio;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPGameData> gameData;
    std::unique_ptr<CPParticlesManager> particles;
};

} // namespace bench_ring
