#pragma once
// Race participants on a level written in memory, as the game makes them:
// the level's scratch game folder of the level tests, with the vehicles
// installed (the participant factory and the car hook), the demo car as
// the player's and the opponents' model, a ring road of radius 300 under
// the level's centre path, a shadow model, the particle templates the
// participants use (running) and the scripts they post to. The test steps
// the race itself: Frame() is one frame of 1/120 s, the physics sub-step
// and then the race update's part for the participants.
#include "BuiltGameFiles.h"
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/Random.h"
#include "physics/PhysicData.h"
#include "physics/engine/RigidBody.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/RiffWave.h"
#include "race/LevelFixture.h"
#include "scene/ParticleObject.h"
#include "vehicles/Player.h"
#include "vehicles/VehicleSeams.h"
#include "ParticipantModels.h"

namespace participant_test
{

// The ring's centre: the level collision's grid starts at the origin, so
// the whole track lies at positive x and y.
inline const VECTOR3 kRingCentre(400.0f, 400.0f, 0.0f);

// The point at an angle on the ring's circle of that radius, at height z.
inline VECTOR3 OnRing(float radius, float degrees, float z = 0.0f)
{
    return kRingCentre + level_test::OnCircle(radius, degrees, z);
}

// The sounds of the bonuses, as the game's sound table names them.
inline const char* const kBonusSounds[] = {"chik", "bonus_fast", "bonus_slow", "bonus_minus", "bonus_plus",
                                           "enter_sumrak"};

class ParticipantTest : public level_test::LevelTest
{
protected:
    static constexpr float kFrame = 1.0f / 120.0f;
    static constexpr float kRoadHalfWidth = 15.0f;

    void SetUp() override
    {
        const std::filesystem::path game = std::filesystem::path(KOVRANT_GAME_DIR) / "Data";
        ASSERT_TRUE(GameFolderHas("Data/Meshes/car.p3d"));
        LevelTest::SetUp();
        m_savedLoopback = UseLoopbackAudioOutput(true);
        m_savedDifficulty = cam_speed;
        m_savedTotal = g_TotalTime;
        InstallVehicles();
        WriteScriptsWithJeep();
        WriteCar(game);
        WriteRoad();
        WriteShadowModel();
        LoadParticleTemplates();
        CPPlayer::SetShotEffect([this](const std::string& name, const VECTOR3&, const VECTOR3&) {
            shots.push_back(name);
        });
    }
    void TearDown() override
    {
        if (!settings)
            return; // the set-up stopped before it was made
        CPPlayer::SetShotEffect(nullptr);
        DeleteLevel();
        UseLoopbackAudioOutput(m_savedLoopback);
        cam_speed = m_savedDifficulty;
        g_TotalTime = m_savedTotal;
        g_PerFrameCount = 0;
        LevelTest::TearDown();
    }

    // --- the game folder ---
    void WriteScriptsWithJeep()
    {
        const char* const names[] = {"game_interface", "gamemenu", "main", "jeep"};
        for (const char* name : names)
            WriteFile(std::string("Data/Scripts/") + name + ".lua", Text(""));
        WriteFile("Data/Scripts/list.dat",
                  Text("game_interface t_system\ngamemenu t_system\nmain t_system main\njeep t_level\n"));
        scripts.reset();
        scripts = std::make_unique<CPScriptManager>();
        ASSERT_TRUE(scripts->LoadScriptList());
        for (const char* name : names)
            ASSERT_TRUE(scripts->FindScript(name)->Start());
    }
    // The demo car under the player's and the opponents' names; its shadow
    // texture named as a file.
    void WriteCar(const std::filesystem::path& game)
    {
        WriteFile("Data/Meshes/car.p3d", Read(game / "Meshes" / "car.p3d"));
        WriteFile("Data/Descriptions/car.xml", Text(Chars(Read(game / "Descriptions" / "car.xml"))));
        const std::string model = "model=car.p3d\ndescription=car.xml\n";
        WriteModel("zil_130_", model);
        for (int i = 1; i <= 3; ++i)
            WriteModel("subaru" + std::to_string(i) + "_enemy", model);
    }
    // A flat ring road 30 units wide about the circle of the centre path: a
    // car can drive straight on for about 90 units, and one that leaves it
    // is still within the respawn's reach of the path.
    void WriteRoad()
    {
        MeshNode node;
        node.name = "road";
        const int pieces = 240;
        for (int i = 0; i < pieces; ++i) {
            const float degrees = 360.0f * float(i) / float(pieces);
            for (float radius : {kRadius - kRoadHalfWidth, kRadius + kRoadHalfWidth}) {
                CPVertex v;
                const VECTOR3 p = OnRing(radius, degrees);
                v.x = p.x, v.y = p.y, v.nz = 1.0f;
                node.vertices.push_back(v);
            }
            const auto at = [pieces](int piece, int side) { return uint16_t(((piece % pieces) * 2) + side); };
            node.indices.insert(node.indices.end(),
                                {at(i, 0), at(i, 1), at(i + 1, 1), at(i, 0), at(i + 1, 1), at(i + 1, 0)});
        }
        MeshFile mesh;
        mesh.roots = {node};
        WriteFile("Data/Meshes/road.x", MeshFileBytes(mesh, false));
        WriteModel("road_phys1", "model=road.x\n");
    }
    // The shadow's footprint: a part box a little larger than the car.
    void WriteShadowModel()
    {
        WriteFile("Data/Meshes/shadow.x", ShadowMeshBytes(VECTOR3(1.5f, 2.8f, 0.5f)));
        WriteModel("shadow", "model=shadow.x\n[shadow]\neffectfile=shadow.fx\ntexturefile1=car_shadow.tga\n");
    }
    void LoadParticleTemplates()
    {
        std::string lines;
        for (const char* name : {"smoke3car", "iskra3blue", "derbis", "pil_", "gilze", "wall"})
            lines += std::string(name) + " t.tga fx.fx 1 1 1 0 0\n";
        particles->LoadTemplates(lines.data(), lines.size(), "Data\\particles.dat", false);
        particles->IPTask::Start();
    }
    // The bonus sounds in the sound table, on a device that plays to a
    // loopback output.
    void StartSound()
    {
        std::string table;
        std::vector<int16_t> samples(2205, 1000);
        for (const char* name : kBonusSounds) {
            table += std::string(name) + ";" + name + ".wav;3d\n";
            const WaveFormat format = WaveFormat::Pcm(1, 22050, 16);
            WriteFile(std::string("Data/Sounds/") + name + ".wav",
                      BuildWaveFile(format, samples.data(), samples.size() * 2));
        }
        WriteFile("Data/Sounds/Sounds.dat", Text(table));
        audio.reset();
        audio = std::make_unique<CNAudio>();
        ASSERT_EQ(audio->Init(nullptr), S_OK);
        for (const char* name : kBonusSounds)
            ASSERT_TRUE(audio->GetSound(name)) << name;
    }

    // --- the level ---
    // The ring level with its opponents, loaded: the three splines about
    // the ring's centre, the player just before the start line at 0
    // degrees heading counter-clockwise (+y), which is the centre path's
    // order and so the driving direction, the opponents behind it on
    // either side, all standing on the road (the level lifts opponents by
    // 2 units).
    static LevelFile RingTrack(int opponents)
    {
        LevelFile file;
        file.lights.push_back(LevelLight());
        file.objects.push_back({"player", OnRing(kRadius, -2.0f, 0.8f), level_test::FacingHeading(90.0f),
                                VECTOR3(1, 1, 1)});
        for (int i = 0; i < opponents; ++i)
            file.objects.push_back({"enemy" + std::to_string(i + 1),
                                    OnRing(kRadius + 4.0f * float(i % 2 ? 1 : -1), -4.0f - 3.0f * float(i), -1.2f),
                                    level_test::FacingHeading(90.0f), VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_left", OnRing(kRadius - 8.0f, 0.0f), QUATERNION(0, 0, 0, 1),
                                VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_right", OnRing(kRadius + 8.0f, 0.0f), QUATERNION(0, 0, 0, 1),
                                VECTOR3(1, 1, 1)});
        for (const char* name : {"c_path", "left", "right"}) {
            const float radius = kRadius + (name[0] == 'l' ? -7.0f : name[0] == 'r' ? 7.0f : 0.0f);
            LevelSpline spline = level_test::CircleSpline(name, radius);
            for (LevelSplineSegment& segment : spline.segments)
                for (VECTOR3* p : {&segment.p0, &segment.p1, &segment.p2, &segment.p3})
                    *p = *p + kRingCentre;
            file.splines.push_back(spline);
        }
        return file;
    }
    CPLevel* LoadRing(int opponents = 0)
    {
        WriteLevel("level1", RingTrack(opponents));
        CPLevel* level = Init("level1");
        EXPECT_TRUE(level && level->IsLoaded()) << m_reports;
        if (!level || !level->IsLoaded())
            return nullptr;
        level->SetRaceRunning(true);
        SeedRand(1);
        return level;
    }
    CPLevel* Level() const { return GetLevel(); }
    CPPlayer* Player() const { return dynamic_cast<CPPlayer*>(GetLevel()->GetPlayer()); }
    CPPlayer* Opponent(size_t i) const { return dynamic_cast<CPPlayer*>(GetLevel()->GetParticipants().at(i)); }

    // One frame in the game's order: one physics sub-step, then the race
    // update's part for the participants (the player's hint and track
    // direction, every participant's step).
    void Frame()
    {
        CPLevel* level = GetLevel();
        g_DeltaTime = kFrame;
        g_TotalTime += kFrame;
        ++g_FrameCount;
        g_PerFrameCount = 0;
        physics->Update();
        level->SetRespawnTimer(level->GetRespawnTimer() + kFrame);
        if (CPSpline* path = level->GetCentrePath()) {
            CPLine* hint = level->GetPathHint(0);
            float radius = 40.0f;
            level->SetTrackDirection(path->FindNearestSegment(level->GetPlayer()->GetPosition(), radius, 1, hint));
            level->SetPathHint(0, hint);
        }
        level->GetPlayer()->Update(kFrame);
        for (IPParticipant* participant : level->GetParticipants())
            participant->Update(kFrame);
    }
    void Seconds(float seconds)
    {
        const int frames = int(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    // Frames until the condition holds, at most the seconds given.
    template <class Condition> bool RunUntil(float seconds, Condition condition)
    {
        const int frames = int(std::lround(seconds / kFrame));
        for (int i = 0; i < frames; ++i) {
            if (condition())
                return true;
            Frame();
        }
        return condition();
    }

    // --- what the participants did ---
    // The particles alive in a template.
    size_t Particles(const char* name) const
    {
        CPParticleObject* object = particles->FindTemplate(name);
        return object ? object->GetParticleCount() : 0;
    }
    static RigidBody* Body(CPPlayer* player) { return player->GetChassisBody(); }
    // Places the participant (and its body) at rest.
    static void Place(CPPlayer* player, const VECTOR3& position, float headingDegrees)
    {
        if (RigidBody* body = Body(player)) {
            body->SetLinearVelocity(VECTOR3());
            body->SetAngularMomentum(VECTOR3());
        }
        player->SetPosition(position);
        player->SetOrientation(level_test::FacingHeading(headingDegrees));
        player->UpdateTransform();
    }

    std::vector<std::string> shots;

private:
    static TempGameFolderTest::Bytes Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return TempGameFolderTest::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::string Chars(const TempGameFolderTest::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    bool m_savedLoopback = false;
    int m_savedDifficulty = 0;
    double m_savedTotal = 0.0;
};

} // namespace participant_test
