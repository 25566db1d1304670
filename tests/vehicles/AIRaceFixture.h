#pragma once
// Races of the computer drivers: the level's singletons of the race tests,
// the real participants with the demo car (its model and description copied
// from the assembled game folder), the physics and the AI task, on a level
// written in memory (a road band under a closed track) or on the game
// folder's demo levels. Frame() is one
// kernel pass of 1/60 s over the level's tasks (drivers, physics, the
// level's update), with the player's nearest centre-path piece kept as the
// race update keeps it.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "race/LevelFixture.h"
#include "scene/MeshFile.h"
#include "vehicles/AITask.h"
#include "vehicles/Player.h"
#include "vehicles/VehicleSeams.h"

namespace ai_test
{

constexpr double kTwoPi = 6.283185307179586;
constexpr float kFrame = 1.0f / 60.0f;

// A closed track: its centre line traced once by shape(u), u in [0, 1), in
// the driving direction; a point beside it at d, left of the driving
// direction positive.
class RaceTrack
{
public:
    // The road band the collision mesh covers to either side of the centre,
    // and the edges' distance from it.
    static constexpr float kBandHalf = 16.0f;
    static constexpr float kEdge = 7.0f;

    explicit RaceTrack(std::function<VECTOR2(double)> shape) : m_shape(std::move(shape))
    {
        VECTOR2 last = m_shape(0.0);
        for (int i = 1; i <= 4000; ++i) {
            const VECTOR2 p = m_shape(double(i) / 4000.0);
            m_length += std::hypot(double(p.x - last.x), double(p.y - last.y));
            last = p;
        }
    }

    double GetLength() const { return m_length; }

    VECTOR3 Forward(double u) const
    {
        const double e = 1e-5;
        const VECTOR2 a = m_shape(Wrap(u - e)), b = m_shape(Wrap(u + e));
        VECTOR3 t(b.x - a.x, b.y - a.y, 0.0f);
        Vec3Normalize(&t, &t);
        return t;
    }
    VECTOR3 Place(double u, float d, float z = 0.0f) const
    {
        const VECTOR2 p = m_shape(Wrap(u));
        const VECTOR3 t = Forward(u);
        return VECTOR3(p.x - t.y * d, p.y + t.x * d, z);
    }
    // u of a distance along the line (metres, from the start).
    double At(double metres) const { return Wrap(metres / m_length); }

    // The curve d to the side as a looped spline of n cubic segments.
    LevelSpline Spline(const std::string& name, float d, int segments) const
    {
        LevelSpline spline;
        spline.name = name;
        spline.looped = 1;
        for (int k = 0; k < segments; ++k) {
            const double u0 = double(k) / segments, u1 = double(k + 1) / segments;
            LevelSplineSegment s;
            s.p0 = Place(u0, d);
            s.p3 = Place(u1, d);
            s.p1 = s.p0 + Rate(u0, d) * float((u1 - u0) / 3.0);
            s.p2 = s.p3 - Rate(u1, d) * float((u1 - u0) / 3.0);
            spline.segments.push_back(s);
        }
        return spline;
    }

    // The road's collision: a flat band along the line, vertices 4 m apart.
    MeshFile RoadBand(const std::string& name) const
    {
        MeshNode node;
        node.name = name;
        const int rows = int(m_length / 4.0);
        const int columns = int(2.0f * kBandHalf / 4.0f) + 1;
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < columns; ++k) {
                const VECTOR3 p = Place(double(i) / rows, -kBandHalf + 4.0f * float(k));
                CPVertex v;
                v.x = p.x, v.y = p.y, v.z = 0.0f, v.nz = 1.0f;
                node.vertices.push_back(v);
            }
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k + 1 < columns; ++k) {
                const uint16_t a = uint16_t(i * columns + k), b = uint16_t(a + 1);
                const uint16_t c = uint16_t(((i + 1) % rows) * columns + k), e = uint16_t(c + 1);
                node.indices.insert(node.indices.end(), {a, c, b, b, c, e});
            }
        MeshFile file;
        file.roots = {node};
        return file;
    }

private:
    static double Wrap(double u) { return u - std::floor(u); }
    VECTOR3 Rate(double u, float d) const
    {
        const double e = 1e-4;
        return (Place(u + e, d) - Place(u - e, d)) * float(1.0 / (2.0 * e));
    }

    std::function<VECTOR2(double)> m_shape;
    double m_length = 0.0;
};

// A stadium: straights of the length along x joined by half circles of the
// radius, counter-clockwise, starting halfway along the straight at
// y = -radius that runs towards +x.
inline VECTOR2 StadiumPoint(double straight, double radius, double u)
{
    constexpr double kPi = kTwoPi / 2.0;
    const double arc = kPi * radius, length = 2.0 * straight + 2.0 * arc;
    double s = u * length + straight / 2.0;
    s -= std::floor(s / length) * length;
    if (s < straight)
        return VECTOR2(float(s - straight / 2.0), float(-radius));
    s -= straight;
    if (s < arc) {
        const double a = -kPi / 2.0 + s / radius;
        return VECTOR2(float(straight / 2.0 + radius * std::cos(a)), float(radius * std::sin(a)));
    }
    s -= arc;
    if (s < straight)
        return VECTOR2(float(straight / 2.0 - s), float(radius));
    s -= straight;
    const double a = kPi / 2.0 + s / radius;
    return VECTOR2(float(-straight / 2.0 + radius * std::cos(a)), float(radius * std::sin(a)));
}

// The race's stadium: straights of 400 m, bends of 150 m.
inline VECTOR2 Stadium(double u) { return StadiumPoint(400.0, 150.0, u); }

// A quaternion turning the car's forward axis (-y) onto the direction.
inline QUATERNION FacingAlong(const VECTOR3& direction)
{
    const VECTOR3 up(0, 0, 1);
    QUATERNION q;
    QuaternionRotationAxis(&q, &up, std::atan2(direction.x, -direction.y));
    return q;
}

// What a race level holds besides the track.
struct RaceLevelOptions {
    // The race runs against the curve's direction: the grid faces the other
    // way, ahead of the line.
    bool reversed = false;
    // Upright walls of the height from a to b on the road's collision mesh,
    // facing the left of a to b.
    struct Wall {
        VECTOR3 a, b;
        float height = 3.0f;
    };
    std::vector<Wall> walls;
};

class AIRaceTest : public level_test::LevelTest
{
protected:
    void SetUp() override
    {
        const std::filesystem::path game(KOVRANT_GAME_DIR);
        ASSERT_TRUE(GameFolderHas("Data/Meshes/car.p3d"));
        LevelTest::SetUp();
        InstallVehicles();
        ai = std::make_unique<AI_Task>();
        WriteFile("Data/Meshes/car.p3d", ReadFile((game / "Data" / "Meshes" / "car.p3d").string()));
        WriteFile("Data/Descriptions/car.xml", ReadFile((game / "Data" / "Descriptions" / "car.xml").string()));
        for (const std::string& name : {std::string("zil_130_"), std::string("zil_130__enemy"),
                                        std::string("subaru1_enemy"), std::string("subaru2_enemy"),
                                        std::string("subaru3_enemy")})
            WriteModel(name, "model=car.p3d\ndescription=car.xml\n");
    }
    void TearDown() override
    {
        if (!ai)
            return; // the set-up stopped before it was made
        LevelTest::TearDown();
        ai.reset();
    }

    // Writes "level1" on the track: the road band, the splines (a piece of
    // curve every 25 m), the player and the opponents on a grid behind the
    // start line two by two, the posts across it.
    void WriteRaceLevel(const RaceTrack& track, int opponents, const RaceLevelOptions& options = {})
    {
        MeshFile band = track.RoadBand("road_phys1");
        MeshNode& road = band.roots[0];
        for (const RaceLevelOptions::Wall& wall : options.walls) {
            const uint16_t first = uint16_t(road.vertices.size());
            const VECTOR3 up(0, 0, wall.height);
            for (const VECTOR3& p : {wall.a, wall.b, wall.b + up, wall.a + up}) {
                CPVertex v;
                v.x = p.x, v.y = p.y, v.z = p.z;
                road.vertices.push_back(v);
            }
            for (int i : {0, 2, 1, 0, 3, 2})
                road.indices.push_back(uint16_t(first + i));
        }
        WriteFile("Data/Meshes/road_phys1.p3d", MeshFileBytes(band, IsPhysicsMeshName("road_phys1.p3d")));
        WriteModel("road_phys1", "model=road_phys1.p3d\n");
        LevelFile file;
        const float way = options.reversed ? -1.0f : 1.0f;
        auto start = [&](const std::string& name, float metres, float side, float lift) {
            const double u = track.At(way * metres);
            file.objects.push_back({name, track.Place(u, way * side, lift), FacingAlong(track.Forward(u) * way),
                                    VECTOR3(1, 1, 1)});
        };
        start("player", -6.0f, -3.0f, 0.4f);
        for (int i = 0; i < opponents; ++i)
            start("enemy" + std::to_string(i + 1), -6.0f - 8.0f * float((i + 1) / 2), i % 2 ? -3.0f : 3.0f, 0.2f);
        m_reversedLevel = options.reversed;
        const QUATERNION none(0, 0, 0, 1);
        file.objects.push_back({"stolb_start_left", track.Place(0.0, 10.0f), none, VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_right", track.Place(0.0, -10.0f), none, VECTOR3(1, 1, 1)});
        const int segments = std::max(8, int(std::ceil(track.GetLength() / 25.0)));
        file.splines = {track.Spline("c_path", 0.0f, segments), track.Spline("left", RaceTrack::kEdge, segments),
                        track.Spline("right", -RaceTrack::kEdge, segments)};
        WriteLevel("level1", file);
    }

    // The game folder's demo levels with the models and descriptions they
    // name, over what the test wrote.
    void CopyDemoLevels()
    {
        const std::filesystem::path game(KOVRANT_GAME_DIR);
        for (const char* folder : {"Meshes", "Descriptions", "Levels"})
            std::filesystem::copy(game / "Data" / folder, std::filesystem::path("Data") / folder,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
    }

    // Loads and starts the level for a race of the rounds.
    CPLevel* StartRace(int rounds, const std::string& name = "level1")
    {
        gameData->SetRoundsNumber(rounds);
        CPLevel* level = Init(name);
        EXPECT_TRUE(level && level->IsLoaded()) << m_reports;
        if (!level || !level->IsLoaded())
            return nullptr;
        level->SetReversed(m_reversedLevel);
        level->Start();
        level->SetRaceRunning(true);
        gameData->SetLevelStarted(true);
        return level;
    }

    // One kernel pass of 1/60 s over the running tasks, in their order; then
    // the player's nearest piece of the centre path, as the race update
    // keeps it.
    void Frame()
    {
        Sweep();
        g_DeltaTime = kFrame;
        g_TotalTime += kFrame;
        ++g_FrameCount;
        for (IPTask* task : kernel->GetRunningTasks())
            if (!task->IsFinished())
                task->Update();
        CPLevel* level = GetLevel();
        if (level && level->GetPlayer() && level->GetCentrePath()) {
            CPLine* hint = level->GetPathHint(0);
            float radius = 40.0f;
            level->GetCentrePath()->FindNearestSegment(level->GetPlayer()->GetPosition(), radius, 1, hint);
            level->SetPathHint(0, hint);
        }
    }

    // What the kernel does between passes: the tasks that were stopped leave
    // its list and what waits for deletion goes.
    void Sweep()
    {
        for (IPTask* task : kernel->GetRunningTasks())
            if (task->IsFinished())
                kernel->RemoveTask(task);
        DeletePendingObjects();
    }
    // Twelve fresh drivers (and no spare ones) for the level's cars.
    void FreshDrivers() { ai->CreateDrivers(0); }

    // Hands driver index its participant as the race update does, with the
    // participant's own forward direction and car speed.
    void Feed(int32_t index, IPParticipant* participant)
    {
        ai->UpdateParticipant(index, participant, ForwardDirection(participant->GetOrientation()),
                              participant->GetCarSpeed(), participant->GetAIRangeMin(), participant->GetAIRangeMax());
    }
    // Puts the participant at the point facing the direction, at rest.
    static void Place(IPParticipant* participant, const VECTOR3& at, const VECTOR3& facing)
    {
        participant->SetPosition(at);
        participant->SetOrientation(FacingAlong(facing));
        participant->UpdateTransform();
    }

    std::unique_ptr<AI_Task> ai;

private:
    bool m_reversedLevel = false;
};

} // namespace ai_test
