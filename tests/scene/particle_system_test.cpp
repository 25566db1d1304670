// Emitters: how often they emit, where their requests start and which way
// they fly, their lifetime and half-life material, their damage, their
// copies, and flames burning on objects.
#include "scene/ParticleFixture.h"

#include <cmath>

#include "core/Kernel.h"
#include "render/Material.h"
#include "scene/GameObject.h"
#include "scene/Ownership.h"
#include "scene/RenderObject.h"
#include "scene/SceneTestHelpers.h"
#include "script/LuaScript.h"

using scene_test::ParticleTest;

namespace
{
// One description "d" into the long-lived template "puff", with the given
// spread and direction, speed 2.
std::string Description(const char* name, int spread, const char* direction, const char* jitter = "0 0 0")
{
    return std::string(name) + " puff 100 1 0 1 2 " + std::to_string(spread) + " " + direction + " 0 0 0 " + jitter +
           "\n";
}

float Degrees(const VECTOR3& a, const VECTOR3& b)
{
    const float cosine = Vec3Dot(&a, &b) / (Vec3Length(&a) * Vec3Length(&b));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) / 0.017453292f;
}

class EmitterTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        Load("puff t.tga fx.fx 1 1 1 0 0\nspark t.tga fx.fx 1 1 1 0 0\n", "",
             Description("d", 0, "0 0 1") + "second spark 100 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n",
             "d;0.25;-1;0\n");
    }
    size_t Emitted() const { return Template("puff")->GetParticleCount(); }
};
}

TEST_F(EmitterTest, ItEmitsAsOftenAsItsIntervalFitsTheFrameTime)
{
    struct Case {
        float interval;
        float dt;
        int updates;
        size_t emissions;
    };
    const Case cases[] = {
        {0.5f, 1.2f, 1, 2},            // and 0.2 s are kept
        {0.125f, 1.0f / 64, 640, 79},  // every 8 frames once the first interval is passed
        {0.0f, 0.016f, 10, 10},        // at most once per update
        {0.0f, 0.0f, 5, 0},            // no time, nothing to spend
        {-1.0f, 0.0f, 5, 5},           // below zero: once per update whatever the time
        {1e-12f, 0.016f, 1, size_t(CPParticleSystem::kMaxEmissionsPerUpdate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        Template("puff")->Clear();
        CPParticleSystem system(nullptr, {"d"});
        system.SetInterval(c.interval);
        ASSERT_TRUE(system.Start());
        for (int i = 0; i < c.updates; ++i)
            system.Step(c.dt);
        EXPECT_EQ(Emitted(), c.emissions);
        EXPECT_NEAR(system.GetElapsed(), c.dt * float(c.updates), 1e-3f) << "elapsed follows the frame time";
        EXPECT_TRUE(c.interval > 0.0f ? system.GetTime() <= c.interval : system.GetTime() == 0.0f);
        EXPECT_TRUE(system.IsRunning());
    }
    CPParticleSystem system(nullptr, {"d"});
    system.Step(1.2f);
    EXPECT_NEAR(system.GetTime(), 0.2f, 1e-5f);
}

TEST_F(EmitterTest, APositiveLifetimeStopsItAtTheEmissionThatPassesIt)
{
    CPParticleSystem system(nullptr, {"d"});
    system.SetInterval(0.5f);
    system.SetLifetime(1.2f);
    ASSERT_TRUE(system.Start());
    system.Step(0.6f);
    system.Step(0.6f);
    EXPECT_TRUE(system.IsRunning()) << "elapsed 1.1 at the second emission";
    system.Step(0.6f);
    EXPECT_FALSE(system.IsRunning());
    EXPECT_TRUE(system.IsFinished());
    EXPECT_EQ(Emitted(), 3u);

    // A long frame still spends all its time after the stop.
    Template("puff")->Clear();
    system.SetLifetime(0.6f);
    ASSERT_TRUE(system.Start()) << "a stopped system starts again, from 0";
    system.Step(1.6f);
    EXPECT_FALSE(system.IsRunning());
    EXPECT_EQ(Emitted(), 3u);

    for (float endless : {0.0f, -1.0f}) {
        system.SetLifetime(endless);
        system.Stop();
        ASSERT_TRUE(system.Start());
        for (int i = 0; i < 40; ++i)
            system.Step(0.5f);
        EXPECT_TRUE(system.IsRunning()) << endless;
    }
}

TEST_F(EmitterTest, AtHalfLifeTheOwnerTakesItsFireMaterial)
{
    CPSmartPtr<CPMaterial> plain = materials->GetMaterial(0, "a.fx", {"a.tga"});
    CPSmartPtr<CPMaterial> fire = materials->GetMaterial(0, "fire.fx", {"a_fire.tga"});
    for (float lifetime : {2.0f, -1.0f}) {
        SCOPED_TRACE(lifetime);
        CPGameObject burning("crate");
        burning.SetKind(kRenderNodeMesh);
        auto* mesh = new CPRenderObject(&burning);
        mesh->SetMaterial(plain);
        burning.SetRenderNode(mesh);
        burning.SetNodeMaterial(fire);
        CPGameObject* flame = AddNew(burning, "flame");

        CPParticleSystem system(flame, {"d"});
        system.SetInterval(0.25f);
        system.SetLifetime(lifetime);
        ASSERT_TRUE(system.Start());
        system.Step(0.5f);
        EXPECT_EQ(mesh->GetMaterial().Get(), plain.Get());
        system.Step(0.5f);
        EXPECT_EQ(mesh->GetMaterial().Get(), lifetime > 0 ? fire.Get() : plain.Get());
    }
}

TEST_F(EmitterTest, EachEmissionDamagesTheScriptedOwnerAndTheTarget)
{
    std::vector<std::string> events;
    CPGameObject root("car");
    CPLuaScript script;
    script.Start();
    root.SetScript(&script);
    CPGameObject* part = AddNew(root, "part");
    CPGameObject* flame = AddNew(*part, "flame");
    CPGameObject target("enemy");
    target.SetPosition(VECTOR3(4, 5, 6));
    auto* controller = new RecordingController(&events);
    target.SetEnemyController(controller);

    CPParticleSystem system(flame, {"d"});
    system.SetInterval(0.5f);
    system.SetDamage(2.0f);
    system.SetDamageTarget(&target);
    system.Step(1.1f);

    int damage = 0;
    while (script.SetNextCommand()) {
        const ScriptCommand* c = script.GetCurrentCommand();
        EXPECT_EQ(c->name, "damage");
        ASSERT_EQ(c->params.size(), 1u);
        EXPECT_EQ(c->params[0], "2.00");
        ++damage;
    }
    EXPECT_EQ(damage, 2) << "one per emission";
    ASSERT_EQ(controller->damage.size(), 2u);
    for (const DamageRecord& d : controller->damage) {
        ExpectVectorNear(d.position, VECTOR3(4, 5, 6));
        EXPECT_FLOAT_EQ(d.amount, 2.0f);
        for (float axis : {d.direction.x, d.direction.y, d.direction.z}) {
            EXPECT_GE(axis, -0.5f);
            EXPECT_LE(axis, 0.5f);
        }
    }
    target.SetEnemyController(nullptr);
}

TEST_F(EmitterTest, RequestsFlyInTheConeAboutTheDirection)
{
    struct Case {
        const char* direction;
        VECTOR3 expected;
    };
    const Case cases[] = {
        {"0 0 0", {0, 0, 1}},   // no direction: straight up
        {"0 0 -3", {0, 0, -1}}, // straight down has no axis to turn about
        {"2 0 0", {1, 0, 0}},
        {"0 1 1", {0, 0.70710678f, 0.70710678f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        const std::string text = Description("aim", 0, c.direction);
        manager->LoadDescriptions(text.data(), text.size(), "test");
        CPParticleSystem system(nullptr, {"aim"});
        ASSERT_EQ(system.GetDescriptions().size(), 1u);
        ExpectVectorNear(manager->FindDescription("aim")->direction, c.expected);
        const ParticleSpawnInfo r = system.MakeSpawnInfo(system.GetDescriptions()[0], true);
        ExpectVectorNear(r.velocity, c.expected * 2.0f);
        EXPECT_EQ(r.templateName, "puff");
        EXPECT_FLOAT_EQ(r.lifetime, 100.0f);
    }

    struct Spread {
        int spread;
        float widest;  // lowest acceptable largest tilt
        float limit;   // no tilt above
    };
    for (const Spread s : {Spread{0, 0, 1e-3f}, Spread{1, 0, 1e-3f}, Spread{90, 40, 44.01f}}) {
        SCOPED_TRACE(s.spread);
        const std::string text = Description("cone", s.spread, "1 0 0");
        manager->LoadDescriptions(text.data(), text.size(), "test");
        CPParticleSystem system(nullptr, {"cone"});
        float widest = 0.0f;
        for (int i = 0; i < 400; ++i) {
            const ParticleSpawnInfo r = system.MakeSpawnInfo(system.GetDescriptions()[0], false);
            EXPECT_NEAR(Vec3Length(&r.velocity), 2.0f, 1e-4f);
            widest = std::fmax(widest, Degrees(r.velocity, VECTOR3(1, 0, 0)));
        }
        EXPECT_GE(widest, s.widest);
        EXPECT_LE(widest, s.limit);
    }
}

TEST_F(EmitterTest, TheOwnerPlacesAndTurnsTheFirstRequestOfTheChain)
{
    const std::string text = Description("box", 0, "1 0 0", "1 2 0");
    manager->LoadDescriptions(text.data(), text.size(), "test");
    CPGameObject owner("owner");
    owner.SetPosition(VECTOR3(10, 0, 0));
    QUATERNION quarter;
    const VECTOR3 z(0, 0, 1);
    QuaternionRotationAxis(&quarter, &z, MATH_PI / 2);
    owner.SetOrientation(quarter);
    owner.UpdateTransform();

    CPParticleSystem system(&owner, {"box", "second"});
    VECTOR3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < 200; ++i) {
        system.Emit();
        const Particle& p = Template("puff")->GetParticles().back();
        Vec3Minimize(&low, &low, &p.position);
        Vec3Maximize(&high, &high, &p.position);
        ExpectVectorNear(p.velocity, VECTOR3(0, 2, 0)); // turned with the owner
        ASSERT_NE(p.chained, nullptr);
        EXPECT_EQ(p.chained->templateName, "spark");
        ExpectVectorNear(p.chained->position, VECTOR3()); // relative to the particle
        EXPECT_EQ(p.chained->chained, nullptr);
    }
    // Jitter 1 and 2 about the owner's position, 0 in z.
    EXPECT_GE(low.x, 9.0f);
    EXPECT_LE(high.x, 11.0f);
    EXPECT_LT(low.x, 9.1f);
    EXPECT_GT(high.x, 10.9f);
    EXPECT_GE(low.y, -2.0f);
    EXPECT_LE(high.y, 2.0f);
    EXPECT_LT(low.y, -1.8f);
    EXPECT_FLOAT_EQ(low.z, 0.0f);
    EXPECT_FLOAT_EQ(high.z, 0.0f);
}

TEST_F(EmitterTest, UnknownDescriptionsAreSkippedAndAnEmptyEmitterStillRuns)
{
    CPParticleSystem system(nullptr, {"nothing", "d", "nothing"});
    EXPECT_EQ(system.GetDescriptions().size(), 1u);
    EXPECT_EQ(system.GetDescriptionNames().size(), 3u);
    EXPECT_EQ(log->Count("\"nothing\""), 1u) << "said once";

    CPParticleSystem empty(nullptr, {"nothing"});
    empty.SetInterval(0.1f);
    empty.SetDamage(1.0f);
    ASSERT_TRUE(empty.Start());
    empty.Step(1.0f);
    EXPECT_EQ(Emitted(), 0u);
    EXPECT_NEAR(empty.GetElapsed(), 1.0f, 1e-5f);
}

TEST_F(EmitterTest, AClonePlaysTheSameEmitterUnstarted)
{
    CPGameObject owner("owner");
    CPGameObject target("target");
    CPParticleSystem system(&owner, {"d", "second"});
    system.SetInterval(0.3f);
    system.SetLifetime(4.0f);
    system.SetDamage(1.5f);
    system.SetDamageTarget(&target);
    system.SetPriority(200);
    ASSERT_TRUE(system.Start());

    CPSmartPtr<IPTask> task = system.Clone();
    auto* copy = dynamic_cast<CPParticleSystem*>(task.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsRunning());
    EXPECT_EQ(copy->GetOwner(), &owner);
    EXPECT_FLOAT_EQ(copy->GetInterval(), 0.3f);
    EXPECT_FLOAT_EQ(copy->GetLifetime(), 4.0f);
    EXPECT_FLOAT_EQ(copy->GetDamage(), 1.5f);
    EXPECT_EQ(copy->GetDamageTarget(), &target);
    EXPECT_EQ(copy->GetPriority(), 200);
    EXPECT_EQ(copy->GetDescriptionNames(), system.GetDescriptionNames());
    ASSERT_EQ(copy->GetDescriptions().size(), 2u);
    EXPECT_EQ(copy->GetDescriptions()[1].templateName, "spark");
    DeleteHeld(task);
}

TEST_F(EmitterTest, AFlameBurnsOnItsObjectAndStopsWithIt)
{
    CPKernel kernel;
    CPGameObject crate("crate");
    crate.SetPosition(VECTOR3(3, 0, 0));
    crate.Activate(100);
    crate.SetFlameType(0);
    crate.AttachFlame(1);
    CPGameObject* flame = crate.FindChild("flame");
    ASSERT_NE(flame, nullptr);
    CPParticleSystem* system = flame->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_FLOAT_EQ(system->GetInterval(), 0.25f);
    ASSERT_TRUE(kernel.IsTaskRunning(system));

    // What the kernel's passes do with its running tasks.
    auto passes = [&](int n) {
        for (int i = 0; i < n; ++i)
            for (IPTask* task : kernel.GetRunningTasks())
                if (task->IsRunning())
                    task->Update();
    };
    g_DeltaTime = 0.125f;
    passes(10);
    const size_t burnt = Emitted();
    EXPECT_EQ(burnt, 4u) << "every 0.25 s, the first once more than 0.25 s has passed";
    ExpectVectorNear(Template("puff")->GetParticles()[0].position, VECTOR3(3, 0, 0));

    crate.Deactivate();
    EXPECT_FALSE(system->IsRunning());
    passes(10);
    EXPECT_EQ(Emitted(), burnt);
}
