#pragma once
// The level as the game stands it up, in a scratch game folder: the
// singletons it reaches (settings, kernel, scripts, materials, models,
// sound without a device, game data, an unstarted renderer, particles and
// the physics binding), a participant factory and computer drivers of the
// test's own, small box models, and levels written with LevelFileWriter.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "core/TempGameFolder.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "race/ComputerDrivers.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/LevelFileWriter.h"
#include "race/Participant.h"
#include "race/Spline.h"
#include "race/SplineFixtures.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/Skyscape.h"
#include "scene/AnimationManager.h"
#include "scene/MeshFileWriter.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"

namespace level_test
{

// A participant that keeps what the level asks of it.
class TestParticipant : public IPParticipant
{
public:
    TestParticipant() { ++s_live; }
    ~TestParticipant() override { --s_live; }

    void FollowCentrePath(CPLine* first) override { followed = first; }
    void CreateShadow() override { ++shadows; }
    void SetEngineVolume(float volume) override { engineVolume = volume; }
    void Update(float seconds) override
    {
        ++updates;
        updatedTime += seconds;
    }
    void FireAt(const VECTOR3& point, CPGameObject* target) override
    {
        firedAt = point;
        fireTarget = target;
        ++shots;
    }
    VECTOR3 GetVelocity() const override { return velocity; }

    CPLine* followed = nullptr;
    int shadows = 0;
    float engineVolume = -1.0f;
    int updates = 0;
    float updatedTime = 0.0f;
    VECTOR3 firedAt;
    CPGameObject* fireTarget = nullptr;
    int shots = 0;
    VECTOR3 velocity;

    static int s_live;
};
inline int TestParticipant::s_live = 0;

class TestParticipantFactory : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override
    {
        ++made;
        return new TestParticipant();
    }
    int made = 0;
};

// Computer drivers that keep their routes and, when asked to steer, move a
// participant they are handed on by `piecesPerStep` pieces of its centre
// route each time, onto the piece's centre.
class TestDrivers : public IPComputerDrivers
{
public:
    void Update() override { ++passes; }
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "TestDrivers"; }

    void Clear() override
    {
        ++clears;
        routes.clear();
        steered.clear();
    }
    void CreateDrivers(int32_t spareCount) override { spares = spareCount; }
    void SetDriversInUse(int32_t count) override { inUse = count; }
    int32_t GetDriversInUse() const override { return inUse; }
    void SetEnabled(bool on) override { enabled = on; }
    void SetRoute(int32_t index, int32_t slot, CPLine* first) override
    {
        if (routes.size() <= size_t(index))
            routes.resize(size_t(index) + 1);
        routes[size_t(index)][size_t(slot)] = first;
    }
    void UpdateParticipant(int32_t index, IPParticipant* participant, const VECTOR3& forward, float speed,
                           int32_t min, int32_t max) override
    {
        if (steered.size() <= size_t(index))
            steered.resize(size_t(index) + 1);
        steered[size_t(index)] = participant;
        if (piecesPerStep == 0 || routes.size() <= size_t(index) || !routes[size_t(index)][0])
            return;
        CPLine*& at = routes[size_t(index)][0];
        for (int i = 0; i < piecesPerStep; ++i)
            at = at->next;
        participant->SetPosition(VECTOR3(at->centre.x, at->centre.y, participant->GetPosition().z));
        participant->UpdateTransform();
    }

    std::vector<std::array<CPLine*, 3>> routes;
    std::vector<IPParticipant*> steered;
    int32_t spares = -1;
    int32_t inUse = -1;
    bool enabled = true;
    int clears = 0;
    int passes = 0;
    int piecesPerStep = 0;
};

// A sky that only keeps the name of the settings it was asked to read.
class TestSky : public IPSkyscape
{
public:
    void Load(const std::string& fileName) override { s_lastFile = fileName; }
    void Render(float) override {}
    void DrawBehindScene() override {}
    static IPSkyscape* Make() { return new TestSky(); }
    static std::string s_lastFile;
};
inline std::string TestSky::s_lastFile;

// The point at an angle on a circle about the origin, at height z.
inline VECTOR3 OnCircle(float radius, float degrees, float z = 0.0f)
{
    const double a = double(degrees) * M_PI / 180.0;
    return VECTOR3(float(radius * std::cos(a)), float(radius * std::sin(a)), z);
}

// A quaternion turning the forward axis (-y) onto the heading in degrees
// from +x.
inline QUATERNION FacingHeading(float degrees)
{
    QUATERNION q;
    const VECTOR3 up(0, 0, 1);
    QuaternionRotationAxis(&q, &up, float((degrees + 90.0) * M_PI / 180.0));
    return q;
}

inline LevelSpline CircleSpline(const std::string& name, float radius, int segments = 8)
{
    LevelSpline spline;
    spline.name = name;
    spline.looped = 1;
    for (const SplineSegment& s : race_test::Circle(radius, segments))
        spline.segments.push_back({s.p0, s.p1, s.p2, s.p3});
    return spline;
}

class LevelTest : public TempGameFolderTest
{
protected:
    static constexpr float kRadius = 300.0f;

    LevelTest() : TempGameFolderTest("kovrant_level") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        CPSettings::RestoreDefaults();
        g_DeltaTime = 0.0f;
        plane = 0.0f;
        rolling = 0;
        settings = std::make_unique<CPSettings>();
        kernel = std::make_unique<CPKernel>();
        scripts = std::make_unique<CPScriptManager>();
        materials = std::make_unique<CPMaterialManager>();
        library = std::make_unique<CPRenderObjectManager>();
        audio = std::make_unique<CNAudio>();
        animations = std::make_unique<CPAnimationManager>();
        gameData = std::make_unique<CPGameData>();
        render = std::make_unique<CPRender>();
        particles = std::make_unique<CPParticlesManager>();
        InstallPhysicsBinding();
        physics = std::make_unique<CPPhysics>();
        SetParticipantFactory(&factory);
        SetComputerDrivers(&drivers);
        SetSkyscapeFactory(&TestSky::Make);
        TestSky::s_lastFile.clear();
        WriteScripts();
        WriteBox("box.x", 1.0f);
        WriteModel("tree", "model=box.x\n");
        WriteModel("checkpoint", "model=box.x\n");
        WriteModel("barrier", "model=box.x\n");
        WriteModel("zil_130_", "model=box.x\ndescription=car.xml\n");
        for (int i = 1; i <= 12; ++i)
            WriteModel("subaru" + std::to_string(i) + "_enemy", "model=box.x\ndescription=car.xml\n");
        WriteCarDescription();
        gameData->SetPlayerName("zil_130_");
        gameData->SetPlayerType(10);
    }

    void TearDown() override
    {
        DeleteLevel();
        DeletePendingObjects();
        SetComputerDrivers(nullptr);
        SetParticipantFactory(nullptr);
        SetSkyscapeFactory(nullptr);
        physics.reset();
        SetPhysicsDataFactory(nullptr);
        particles.reset();
        render.reset();
        gameData.reset();
        animations.reset();
        audio.reset();
        library.reset();
        materials.reset();
        scripts.reset();
        kernel.reset();
        settings.reset();
        CPSettings::RestoreDefaults();
        g_DeltaTime = 0.0f;
        EXPECT_EQ(TestParticipant::s_live, 0) << "every participant is deleted with its level";
        TempGameFolderTest::TearDown();
    }

    // --- models and descriptions ---
    // A one-node mesh file: a triangle with a part box of half-size `half`
    // about the origin.
    void WriteBox(const std::string& file, float half)
    {
        MeshNode node = MakeBoxedTriangleNode("box", half);
        MeshFile mesh;
        mesh.roots = {node};
        WriteFile("Data/Meshes/" + file, MeshFileBytes(mesh, IsPhysicsMeshName(file)));
    }
    // A mesh whose root has a body: its objects are moved by the physics.
    void WriteBodiedBox(const std::string& file)
    {
        MeshNode node;
        node.name = "crate";
        node.vertices.resize(3);
        node.vertices[1].x = 1;
        node.vertices[2].y = 1;
        node.indices = {0, 1, 2};
        node.body = MeshBody{1, 1, 1, 10};
        MeshShape shape;
        shape.sizeA = shape.sizeB = shape.sizeC = 1;
        shape.mass = 10;
        node.shapes.push_back(shape);
        MeshFile mesh;
        mesh.roots = {node};
        WriteFile("Data/Meshes/" + file, MeshFileBytes(mesh, true));
    }
    static void WriteModel(const std::string& name, const std::string& description)
    {
        WriteFile("Data/Meshes/" + name + ".rdf", Text(description));
    }
    static void WriteCarDescription(const std::string& extra = "")
    {
        WriteFile("Data/Descriptions/car.xml",
                  Text("<root>\n"
                       "<camera distance=\"6.5\" height=\"2.5\" angle=\"-0.3\" angle_div=\"4\" distance_div=\"5\""
                       " blur=\"0.2\" fov=\"60\" min=\"3\" max=\"30\"/>\n"
                       "<camera2 distance=\"9\" height=\"3\" angle=\"-0.4\" angle_div=\"6\" distance_div=\"7\""
                       " blur=\"0.3\" fov=\"70\"/>\n"
                       "<camera3 distance=\"1\" height=\"1.5\" blur=\"0.1\"/>\n" +
                       extra + "</root>\n"));
    }

    // --- scripts that keep what the level posts ---
    void WriteScripts()
    {
        for (const char* name : {"game_interface", "gamemenu", "main"})
            WriteFile(std::string("Data/Scripts/") + name + ".lua", Text(""));
        WriteFile("Data/Scripts/list.dat", Text("game_interface t_system\ngamemenu t_system\nmain t_system main\n"));
        ASSERT_TRUE(scripts->LoadScriptList());
        for (const char* name : {"game_interface", "gamemenu", "main"})
            ASSERT_TRUE(scripts->FindScript(name)->Start());
    }
    // The commands the script received since the last call, as
    // "command|param|...".
    std::vector<std::string> Inbox(const std::string& name)
    {
        std::vector<std::string> out;
        CPSmartPtr<CPLuaScript> script = scripts->FindScript(name);
        while (script->SetNextCommand()) {
            std::string line = script->GetCurrentCommand()->name;
            for (const std::string& p : script->GetCurrentCommand()->params)
                line += "|" + p;
            out.push_back(line);
        }
        return out;
    }

    // --- levels ---
    void WriteLevel(const std::string& name, const LevelFile& file)
    {
        WriteFile("Data/Levels/" + name + ".lvl", LevelFileBytes(file));
    }
    // A round track about the origin: the three splines, the player just
    // before the start line at 0 degrees, the posts across the road there.
    static LevelFile RingLevel(int opponents = 0)
    {
        LevelFile file;
        file.lights.push_back(LevelLight());
        file.objects.push_back({"player", OnCircle(kRadius, -2.0f, 1.0f), FacingHeading(90.0f), VECTOR3(1, 1, 1)});
        for (int i = 0; i < opponents; ++i)
            file.objects.push_back({"enemy" + std::to_string(i + 1), OnCircle(kRadius + 3.0f * float(i % 2 ? 1 : -1),
                                                                               -4.0f - 2.0f * float(i)),
                                    FacingHeading(90.0f), VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_left", OnCircle(kRadius - 8.0f, 0.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
        file.objects.push_back({"stolb_start_right", OnCircle(kRadius + 8.0f, 0.0f), QUATERNION(0, 0, 0, 1), VECTOR3(1, 1, 1)});
        file.splines = {CircleSpline("c_path", kRadius), CircleSpline("left", kRadius - 7.0f),
                        CircleSpline("right", kRadius + 7.0f)};
        return file;
    }
    CPLevel* Init(const std::string& name, bool single = false, bool timeAttack = false)
    {
        return InitLevel(name, single, timeAttack);
    }

    static TestParticipant* AsTest(IPParticipant* p) { return static_cast<TestParticipant*>(p); }

    std::unique_ptr<CPSettings> settings;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPMaterialManager> materials;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CNAudio> audio;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPGameData> gameData;
    std::unique_ptr<CPRender> render;
    std::unique_ptr<CPParticlesManager> particles;
    std::unique_ptr<CPPhysics> physics;
    TestParticipantFactory factory;
    TestDrivers drivers;
};

} // namespace level_test
