// One frame of the race update for twelve participants (the player and
// eleven opponents) on a round track of 180 pieces with 200 trees and two
// checkpoint zones, on the headless renderer: the result, the clocks and
// laps, the chase camera and the listener, the road at the player, the zones
// and the drawing of the scene, the tree's visible scenery and the cars.
// Without the physics and the computer drivers, and with participants whose
// own steps do nothing (the vehicles measure theirs). Every frame the cars
// move on a piece first, as the physics would have moved them; "Placing the
// cars" measures that alone, so the update's own share is the difference.
// Beside it a time-attack frame: the player alone, recorded every 0.05 s,
// with the ghost of a stored run played back.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../BenchGameFolder.h"
#include "../BenchRenderer.h"
#include "../BenchRingLevel.h"
#include "core/FileWriter.h"
#include "core/GlobalTimer.h"
#include "core/MMObject.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/Ghost.h"
#include "race/Level.h"
#include "race/LevelFileWriter.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "race/SplineRecord.h"
#include "render/RenderBlock.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFileWriter.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"

namespace
{
constexpr float kRadius = 300.0f;
constexpr float kFrame = 1.0f / 60.0f;
// Frames per run: the level clock stays inside the stored ghost run.
constexpr int kFrames = 20000;

using namespace bench_ring;

class RaceScene : public BenchRenderer
{
public:
    RaceScene() : m_folder("kovrant_race_bench", {"error.fx", "simple.fx", "shad2.fx"}) {}

    bool Make(int opponents, bool timeAttack)
    {
        GetMessageLog()->SetEchoToStderr(false);
        m_settings = std::make_unique<CPSettings>();
        if (!Start(640, 480))
            return false;
        m_engine.Make();
        SetParticipantFactory(&m_factory);
        WriteModels();
        WriteLevel(opponents);
        m_engine.gameData->SetPlayerName("zil_130_");
        m_engine.gameData->SetRoundsNumber(1000); // the race goes on for the whole run
        if (timeAttack)
            StoreGhostRun();
        m_level = InitLevel("level1", false, timeAttack);
        if (!m_level->IsLoaded())
            return false;
        m_level->Start();
        m_level->SetRaceRunning(true);
        m_engine.gameData->SetLevelStarted(true);
        m_level->GetCamera()->SetFOV(60.0f); // as the race script does
        g_DeltaTime = kFrame;
        for (IPParticipant* p : m_level->GetParticipants())
            m_cars.push_back(p);
        m_cars.push_back(m_level->GetPlayer());
        return true;
    }
    ~RaceScene()
    {
        // What the last frame queued goes before the objects, as the
        // renderer's own frame would have let it go.
        if (GetRender() && GetRender()->GetRootBlock())
            GetRender()->GetRootBlock()->Reset();
        DeleteLevel();
        DeletePendingObjects();
        SetParticipantFactory(nullptr);
        m_engine.Release();
        Stop();
        m_settings.reset();
        g_DeltaTime = 0.0f;
    }

    // Each car a piece further round the ring, a few pieces apart, heading
    // the way the ring runs; the root block emptied as the renderer's frame
    // would.
    void PlaceCars()
    {
        CPSpline* path = m_level->GetCentrePath();
        const int count = path->GetPieceCount();
        for (size_t i = 0; i < m_cars.size(); ++i) {
            const CPLine* line = path->GetPiece(int((m_frame + 4 * int(i)) % count));
            m_cars[i]->SetPosition(VECTOR3(line->centre.x, line->centre.y, 0.0f));
            const float heading = std::atan2(line->end.y - line->start.y, line->end.x - line->start.x);
            QUATERNION q;
            const VECTOR3 up(0, 0, 1);
            QuaternionRotationAxis(&q, &up, heading + 1.5707964f);
            m_cars[i]->SetOrientation(q);
            m_cars[i]->UpdateTransform();
        }
        ++m_frame;
        GetRender()->GetRootBlock()->Reset();
    }

    CPLevel* m_level = nullptr;

private:
    void WriteModels()
    {
        WriteBoxMesh();
        for (const char* model : {"tree", "checkpoint", "zil_130_", "zil_130__"})
            WriteText(std::string("Data/Meshes/") + model + ".rdf", "model=box.x\n");
        for (int i = 1; i <= 11; ++i)
            WriteText("Data/Meshes/subaru" + std::to_string(i) + "_enemy.rdf", "model=box.x\ndescription=car.xml\n");
        WriteText("Data/Meshes/zil_130_.rdf", "model=box.x\ndescription=car.xml\n");
        WriteText("Data/Descriptions/car.xml",
                  "<root><camera distance=\"7\" height=\"2\" angle=\"0.35\" angle_div=\"40\" distance_div=\"20\""
                  " fov=\"60\" min=\"3\" max=\"30\"/><camera2 distance=\"9\" height=\"3\" angle=\"0.3\""
                  " angle_div=\"40\" distance_div=\"20\"/><camera3 distance=\"1\" height=\"1.2\"/></root>\n");
    }

    void WriteLevel(int opponents)
    {
        LevelFile file;
        file.lights.push_back(LevelLight());
        file.objects.push_back({"player", OnCircle(kRadius, -2.0f), Facing(90.0f), VECTOR3(1, 1, 1)});
        for (int i = 0; i < opponents; ++i)
            file.objects.push_back({"enemy" + std::to_string(i + 1), OnCircle(kRadius, -4.0f - 2.0f * float(i)),
                                    Facing(90.0f), VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_left", OnCircle(kRadius - 8.0f, 0.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_right", OnCircle(kRadius + 8.0f, 0.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
        file.objects.push_back({"checkpoint1,20", OnCircle(kRadius, 90.0f), QUATERNION(0, 0, 0, 1), VECTOR3(4, 4, 4)});
        file.objects.push_back({"checkpoint2,20", OnCircle(kRadius, 270.0f), QUATERNION(0, 0, 0, 1), VECTOR3(4, 4, 4)});
        AddTrees(file, kRadius);
        file.splines = {Ring("c_path", kRadius), Ring("left", kRadius - 7.0f), Ring("right", kRadius + 7.0f)};
        WriteBytes("Data/Levels/level1.lvl", LevelFileBytes(file));
    }

    // A stored best run of 400 s round the ring, a sample every 0.05 s.
    void StoreGhostRun()
    {
        LevelRecord* record = m_engine.gameData->GetLevelRecord(0);
        record->bestTime = 30.0f;
        record->ghostCar = "zil_130_";
        for (int i = 0; i < 8000; ++i) {
            GhostFrame frame;
            frame.time = 0.05f * float(i + 1);
            frame.position = OnCircle(kRadius, 0.3f * float(i));
            frame.orientation = Facing(90.0f + 0.3f * float(i));
            frame.partFlag = uint8_t(i / 40 % 2);
            frame.partOrientation = frame.car2Orientation = QUATERNION(0, 0, 0, 1);
            record->ghostFrames.push_back(frame);
        }
    }

    BenchGameFolder m_folder;
    std::unique_ptr<CPSettings> m_settings;
    LevelSingletons m_engine;
    QuietFactory m_factory;
    std::vector<IPParticipant*> m_cars;
    int m_frame = 0;
};

void Run(benchmark::State& state, int opponents, bool timeAttack, bool update)
{
    RaceScene scene;
    if (!scene.Make(opponents, timeAttack)) {
        state.SkipWithError("the level did not load or the renderer did not start");
        return;
    }
    const int submittedBefore = GetRender()->GetSubmittedObjects();
    for (auto _ : state) {
        scene.PlaceCars();
        if (update)
            scene.m_level->Update();
        benchmark::ClobberMemory();
    }
    state.counters["scenery per frame"] =
        double(GetRender()->GetSubmittedObjects() - submittedBefore) / double(state.iterations());
    state.counters["participants"] = double(scene.m_level->GetParticipants().size() + 1);
    state.counters["ghost samples"] = double(scene.m_level->GetRecordSamples().size());
}

void RaceFrame(benchmark::State& state) { Run(state, 11, false, true); }
void PlacingTheCars(benchmark::State& state) { Run(state, 11, false, false); }
void TimeAttackFrame(benchmark::State& state) { Run(state, 0, true, true); }

} // namespace

BENCHMARK(RaceFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlacingTheCars)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(TimeAttackFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
