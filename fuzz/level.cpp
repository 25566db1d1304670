// Fuzz target: a ".lvl" level file loaded by the level, then the level's
// whole life on it: Start, a few updates with lap counting, every query,
// Stop and the deletion. The first byte chooses the modes (bit 0 single
// race, bit 1 time attack, bit 2 rolling, bit 3 a reversed lap); the rest is
// the file. The game folder holds a few small models: "tree", "checkpoint",
// "barrier", a "crate" with a body, the player's car and the opponents of
// level 1; any other name is looked for and not found. One input in sixteen
// (by its bytes) runs with a physics world, whose pools are large enough to
// make every run slow.
//
// The rules checked: a load that fails leaves a level without participants,
// camera or objects; a load that succeeds has a player, at most eleven
// opponents and a grid of width x depth cells; the finisher slots never
// hold one finisher twice; every answer is a number.
#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/FileReader.h"
#include "core/FileWriter.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFileWriter.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"

namespace
{

class FuzzParticipants : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override { return new IPParticipant(); }
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    CPFileWriter out(path);
    out.Write(bytes.data(), int(bytes.size()));
    out.Save();
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A triangle with a part box, and the same with a body.
void WriteModels()
{
    std::filesystem::create_directories("Data/Meshes");
    MeshNode node = MakeBoxedTriangleNode("part", 1);
    MeshFile mesh;
    mesh.roots = {node};
    WriteBytes("Data\\Meshes\\box.x", MeshFileBytes(mesh, false));
    mesh.roots[0].body = MeshBody{1, 1, 1, 10};
    MeshShape shape;
    shape.sizeA = shape.sizeB = shape.sizeC = 1;
    shape.mass = 10;
    mesh.roots[0].shapes.push_back(shape);
    WriteBytes("Data\\Meshes\\crate.p3d", MeshFileBytes(mesh, true));
    for (const char* name : {"tree", "checkpoint", "barrier", "zil_130_", "subaru1_enemy", "subaru2_enemy"})
        WriteText(std::string("Data\\Meshes\\") + name + ".rdf", "model=box.x\n");
    WriteText("Data\\Meshes\\crate.rdf", "model=crate.p3d\n");
}

struct World {
    World()
    {
        FuzzMuteMessageLog();
        FuzzMuteGfxReports();
        FuzzEnterGameFolder();
        InstallPhysicsBinding();
        SetParticipantFactory(&participants);
        WriteModels();
        gameData.SetPlayerName("zil_130_");
    }
    CPSettings settings;
    CPKernel kernel;
    CPMaterialManager materials;
    CPRenderObjectManager library;
    CPAnimationManager animations;
    CPGameData gameData;
    CPRender render;
    CPParticlesManager particles;
    FuzzParticipants participants;
};

bool UsesPhysics(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash % 16 == 0;
}

void Run(const uint8_t* data, size_t size)
{
    // Made once and kept to the end: the renderer's registries outlive no
    // static destruction order.
    static World& world = *new World();
    std::unique_ptr<CPPhysics> physics;
    if (UsesPhysics(data, size))
        physics = std::make_unique<CPPhysics>();
    const uint8_t modes = size > 0 ? data[0] : 0;
    rolling = (modes & 4) ? 1 : 0;
    world.gameData.SetRoundsNumber(1);
    CPFileReader file("Data\\Levels\\level1.lvl");
    file.LoadFromMemory(size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);

    auto* level = new CPLevel();
    const bool loaded = level->Load("level1", file, (modes & 1) != 0, (modes & 2) != 0);
    FUZZ_CHECK(loaded == level->IsLoaded());
    if (!loaded) {
        FUZZ_CHECK(!level->GetPlayer() && level->GetParticipants().empty() && !level->GetCamera());
        FUZZ_CHECK(level->GetLevelObjects().empty());
    } else {
        FUZZ_CHECK(level->GetPlayer() != nullptr);
        FUZZ_CHECK(level->GetParticipants().size() <= CPLevel::kMaxOpponents + 1);
        FUZZ_CHECK(level->GetGridWidth() * level->GetGridHeight() > 0);
    }
    level->SetReversed((modes & 8) != 0);
    level->Start();
    level->SetRaceRunning(true);
    g_DeltaTime = 1.0f / 30.0f;
    for (int frame = 0; frame < 4; ++frame) {
        if (IPParticipant* player = level->GetPlayer()) {
            // Round the track once in a few leaps.
            const std::vector<CPLine*>& checkpoints = level->GetLapCheckpoints();
            if (!checkpoints.empty())
                player->SetPosition(checkpoints[(size_t(frame) * checkpoints.size()) / 3 % checkpoints.size()]->centre);
        }
        level->Update();
    }
    const auto& slots = level->GetFinisherSlots();
    FUZZ_CHECK(slots[0] == -1 || (slots[0] != slots[1] && slots[0] != slots[2]));
    FUZZ_CHECK(slots[1] == -1 || slots[1] != slots[2]);

    RayQuery query;
    query.origin = level->GetPlayer() ? level->GetPlayer()->GetPosition() : VECTOR3();
    query.direction = VECTOR3(0.6f, 0.8f, 0.0f);
    query.distance = 40.0f;
    level->CrossPlayerRay(query);
    FUZZ_CHECK(std::isfinite(query.endPoint.x) || !std::isfinite(query.origin.x));
    level->CrossRay(query);
    level->HitsAnyParticipant(query);
    {
        std::vector<CPSmartPtr<CPGameObject>> near;
        level->CollectRayHits(query.origin, 25.0f, near);
    }
    for (IPParticipant* participant : level->GetParticipants())
        level->AddToGrid(participant);
    level->IsPlayerMovingBackwards();
    level->StartOpponents();
    for (int set = 0; set < 4; ++set)
        level->SetCameraView(set);
    level->Stop();
    delete level;
    physics.reset();
    DeletePendingObjects();
    g_DeltaTime = 0.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Run(data, size);
    return 0;
}
