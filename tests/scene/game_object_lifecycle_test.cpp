#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneTestHelpers.h"
#include "core/TempGameFolder.h"
#include "scene/AnimatedNode.h"
#include "scene/GameObject.h"
#include "scene/Light.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"
#include "scene/PhysicsData.h"
#include "scene/RenderObject.h"

namespace
{
using Lines = std::vector<std::string>;

std::string Number(const CPGameObject& o) { return std::to_string(o.GetSerial()); }

class GameObjectLifecycle : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        particles = std::make_unique<CPParticlesManager>();
        particles->AddFlame(new CPParticleSystem());
    }
    void TearDown() override
    {
        particles.reset();
        KernelFixture::TearDown();
    }
    bool InKernel(const IPTask* task) const { return kernel->IsTaskRunning(task); }

    std::unique_ptr<CPParticlesManager> particles;
};

TEST_F(GameObjectLifecycle, ActivationHappensOnceAndDeactivationOnlyAfterIt)
{
    auto script = RunningScript();
    CPGameObject root("root");
    auto* child = new CPGameObject("child");
    root.AddChild(child);
    root.SetScript(script.get());
    int updates = 0;
    auto* idle = new CountingAnimation(&updates);
    child->AddAnimation("idle", idle);
    EXPECT_FALSE(root.IsStatic());
    EXPECT_FALSE(child->IsStatic()) << "a script clears the static flag of the whole subtree";

    root.Deactivate();
    EXPECT_TRUE(Drain(*script).empty()) << "never activated: nothing to tell";

    root.Activate(300);
    root.Activate(300);
    EXPECT_EQ(Drain(*script), (Lines{"add_object " + Number(root)}));
    EXPECT_TRUE(child->IsActive());
    EXPECT_TRUE(InKernel(idle));
    EXPECT_EQ(idle->GetPriority(), 300);
    EXPECT_TRUE(idle->IsLooping());
    EXPECT_EQ(kernel->GetRunningCount(), 1u);

    root.Deactivate();
    root.Deactivate();
    EXPECT_EQ(Drain(*script), (Lines{"delete_object " + Number(root)}));
    EXPECT_FALSE(child->IsActive());
    EXPECT_FALSE(idle->IsRunning());
    EXPECT_TRUE(script->IsRunning()) << "the script task itself keeps running";
}

TEST_F(GameObjectLifecycle, ActivationAddsAStoppedScriptTaskAtThePriority)
{
    CPLuaScript script;
    CPGameObject object("object");
    object.SetScript(&script);
    object.Activate(450);
    EXPECT_TRUE(InKernel(&script));
    EXPECT_EQ(script.GetPriority(), 450);
}

TEST_F(GameObjectLifecycle, DeactivateThenActivateInOnePassUpdatesOncePerPass)
{
    int updates = 0;
    CPGameObject object("object");
    object.AddAnimation("idle", new CountingAnimation(&updates));
    object.Activate(300);
    CallbackTask toggler([&](int pass) {
        if (pass == 2) {
            object.Deactivate();
            object.Activate(300);
        }
    });
    toggler.SetPriority(100);
    kernel->AddTask(&toggler);
    RunPasses(3);
    EXPECT_EQ(updates, 3);
}

TEST_F(GameObjectLifecycle, AFlameBurnsOnceAndStopsWithItsObject)
{
    auto object = std::make_unique<CPGameObject>("barrel");
    object->SetFlameType(0);
    object->Activate(300);
    object->AttachFlame(1);
    object->AttachFlame(1);
    ASSERT_EQ(object->GetChildCount(), 1u);
    CPGameObject* flame = object->FindChild("flame");
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(flame->GetKind(), kRenderNodeParticles);
    CPParticleSystem* system = flame->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system, particles->GetFlame(0)) << "a clone of the template";
    EXPECT_EQ(system->GetOwner(), flame);
    EXPECT_EQ(system->GetPriority(), CPGameObject::kFlamePriority);
    EXPECT_TRUE(InKernel(system));
    EXPECT_EQ(object->GetFlameType(), -1);

    object->Deactivate();
    EXPECT_FALSE(system->IsRunning());
    RunPasses(1);
    EXPECT_FALSE(InKernel(system));

    // Destroying a burning object takes its flame out of the kernel.
    auto other = std::make_unique<CPGameObject>("crate");
    other->SetFlameType(0);
    other->AttachFlame(1);
    const IPTask* second = other->FindChild("flame")->GetParticleSystem();
    ASSERT_TRUE(InKernel(second));
    other.reset();
    EXPECT_EQ(kernel->GetRunningCount(), 0u);
}

TEST_F(GameObjectLifecycle, AnUnknownFlameTypeAttachesNothing)
{
    for (int32_t type : {1, 500, -1}) {
        CPGameObject object("object");
        object.SetFlameType(type);
        object.AttachFlame(1);
        EXPECT_EQ(object.GetChildCount(), 0u) << type;
        EXPECT_EQ(object.GetFlameType(), -1) << type;
    }
    EXPECT_EQ(particles->GetFlame(-1), nullptr);
    EXPECT_EQ(particles->GetFlame(1), nullptr);
}

TEST_F(GameObjectLifecycle, EventsGoToTheObjectsScript)
{
    auto script = RunningScript();
    std::vector<std::string> log;
    CPGameObject object("enemy");
    auto* controller = new RecordingController(&log);
    object.SetEnemyController(controller);
    object.SendDamage(VECTOR3(1, 2, 3), VECTOR3(0, 1, 0), 2.5f); // no script yet
    object.SetScript(script.get());
    object.SendDamage(VECTOR3(1, 2, 3), VECTOR3(0, 1, 0), 12.25f, &object, 0);
    object.SendDamage(VECTOR3(), VECTOR3(), 7.0f, nullptr, 1);
    object.OnAnimationEnd();
    object.EnemyThink();
    object.EnemyAttack();
    EXPECT_EQ(Drain(*script), (Lines{"damage 12.25", "animation_end " + Number(object)}));
    EXPECT_EQ(log, (Lines{"damage", "damage", "damage", "think", "attack"}));
    ASSERT_EQ(controller->damage.size(), 3u);
    EXPECT_EQ(controller->damage[1].position, VECTOR3(1, 2, 3));
    EXPECT_EQ(controller->damage[1].source, &object);
    EXPECT_EQ(controller->damage[2].quiet, 1) << "quiet damage still reaches the controller";

    // A null script keeps the one there is; ClearScript removes it.
    object.SetScript(nullptr);
    EXPECT_EQ(object.GetScript(), script.get());
    object.ClearScript();
    EXPECT_EQ(object.GetScript(), nullptr);

    // A script that is gone reads as none.
    object.SetScript(script.get());
    script.reset();
    EXPECT_EQ(object.GetScript(), nullptr);
    object.SendDamage(VECTOR3(), VECTOR3(), 1.0f);
}

// A scene-side physics data of a kind the test can recognise.
class MarkedPhysicsData : public IPPhysicsData
{
public:
    using IPPhysicsData::IPPhysicsData;
    void SetPosition(const VECTOR3& p) override { moves.push_back(p); }
    std::vector<VECTOR3> moves;
};

TEST_F(GameObjectLifecycle, CopiesAreDeepAndBelongToTheCopy)
{
    auto script = RunningScript();
    CPGameObject prototype("car");
    prototype.SetKind(kRenderNodeParticles);
    auto* exhaust = new CPParticleSystem();
    exhaust->SetOwner(&prototype);
    prototype.SetParticleSystem(exhaust);
    prototype.SetScript(script.get());
    prototype.SetFlameType(0);
    prototype.SetPickable(0);
    prototype.SetPosition(VECTOR3(1, 2, 3));
    CPBoundingBox part(VECTOR3(0, 0, 1), VECTOR3(1, 2, 3));
    part.SetLocalMatrix(Translation(5, 5, 5));
    prototype.AddPartBox(part);
    prototype.AddAnimation("idle", new CountingAnimation());
    IPPhysicsData* physics = prototype.CreatePhysicsData();
    physics->SetBody(2, 4, 1, 10);
    physics->AddCylinderShape(VECTOR3(0, 0, 1), QUATERNION(0, 0, 0, 1), 0.5f, 2, 1);
    auto* wheel = new CPGameObject("wheel");
    wheel->SetKind(kRenderNodeLight);
    wheel->SetLight(new CPLight());
    wheel->GetLight()->GetLight().Range = 42;
    prototype.AddChild(wheel);

    CPGameObject copyA("a"), copyB("b");
    copyA.CopyFrom(&prototype);
    copyB.CopyFrom(&prototype);

    EXPECT_EQ(copyA.GetName(), "car");
    EXPECT_TRUE(copyA.IsPickable()) << "the pickable flag is not copied";
    EXPECT_EQ(copyA.GetFlameType(), 0) << "kept until AttachFlame runs on the copy";
    EXPECT_EQ(copyA.GetPosition(), VECTOR3(1, 2, 3));
    ExpectVectorNear(VECTOR3(copyA.GetWorldMatrix()._41, copyA.GetWorldMatrix()._42, copyA.GetWorldMatrix()._43),
                     VECTOR3(1, 2, 3));

    // The emitter is a clone that follows the copy.
    CPParticleSystem* copiedExhaust = copyA.GetParticleSystem();
    ASSERT_NE(copiedExhaust, nullptr);
    EXPECT_NE(copiedExhaust, exhaust);
    EXPECT_EQ(copiedExhaust->GetOwner(), &copyA);
    EXPECT_FALSE(InKernel(copiedExhaust));

    // Part boxes keep centre and half-size, not their placement.
    ASSERT_EQ(copyA.GetPartBoxes().size(), 1u);
    EXPECT_EQ(copyA.GetPartBoxes()[0].GetCentre(), VECTOR3(0, 0, 1));
    EXPECT_EQ(copyA.GetPartBoxes()[0].GetHalf(), VECTOR3(1, 2, 3));
    EXPECT_TRUE(MatrixIsIdentity(&copyA.GetPartBoxes()[0].GetLocalMatrix()));

    // The physics template, without a body, owned by the copy.
    IPPhysicsData* copiedPhysics = copyA.GetPhysicsData();
    ASSERT_NE(copiedPhysics, nullptr);
    EXPECT_NE(copiedPhysics, physics);
    EXPECT_EQ(copiedPhysics->GetOwner(), &copyA);
    EXPECT_EQ(copiedPhysics->GetBodyTemplate().size2, 2.0f);
    EXPECT_EQ(copiedPhysics->GetBodyTemplate().size1, 4.0f);
    ASSERT_EQ(copiedPhysics->GetShapes().size(), 1u);
    EXPECT_EQ(copiedPhysics->GetShapes()[0].kind, kPhysicsShapeCylinder);
    EXPECT_FALSE(copiedPhysics->HasBody());

    // Animations and children of its own.
    auto* idle = dynamic_cast<CountingAnimation*>(copyA.GetOwnTask());
    ASSERT_NE(idle, nullptr);
    EXPECT_NE(idle, prototype.GetOwnTask());
    EXPECT_EQ(idle->GetTarget(), &copyA);
    CPGameObject* copiedWheel = copyA.FindChild("wheel");
    ASSERT_NE(copiedWheel, nullptr);
    EXPECT_NE(copiedWheel, wheel);
    EXPECT_EQ(copiedWheel->GetParent(), &copyA);
    ASSERT_NE(copiedWheel->GetLight(), nullptr);
    EXPECT_EQ(copiedWheel->GetLight()->GetLight().Range, 42);
    EXPECT_EQ(copiedWheel->GetLight()->GetOwner(), copiedWheel);

    // Both copies share the prototype's script and post their own numbers.
    copyA.Activate(300);
    copyB.Activate(300);
    EXPECT_EQ(Drain(*script), (Lines{"add_object " + Number(copyA), "add_object " + Number(copyB)}));

    // Copying into itself or from its own ancestor changes nothing.
    copiedWheel->CopyFrom(&copyA);
    copyA.CopyFrom(&copyA);
    EXPECT_EQ(copyA.GetChildCount(), 1u);
    EXPECT_EQ(copiedWheel->GetChildCount(), 0u);
}

TEST_F(GameObjectLifecycle, PhysicsDataComesFromTheInstalledFactory)
{
    SetPhysicsDataFactory([](CPGameObject* owner) -> IPPhysicsData* { return new MarkedPhysicsData(owner); });
    CPGameObject prototype("box");
    prototype.CreatePhysicsData()->SetBody(1, 1, 1, 5);
    CPGameObject copy("copy");
    copy.CopyFrom(&prototype);
    copy.SetPosition(VECTOR3(4, 5, 6));
    SetPhysicsDataFactory(nullptr);
    auto* marked = dynamic_cast<MarkedPhysicsData*>(copy.GetPhysicsData());
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->GetBodyTemplate().mass, prototype.GetPhysicsData()->GetBodyTemplate().mass);
    EXPECT_EQ(marked->moves, (std::vector<VECTOR3>{VECTOR3(4, 5, 6)}));
    std::unique_ptr<IPPhysicsData> plain(CreatePhysicsData(nullptr));
    EXPECT_EQ(dynamic_cast<MarkedPhysicsData*>(plain.get()), nullptr) << "back to the default";
}

// An animated drawable that records what it was asked.
class FakeAnimatedNode : public IPRenderNode, public IPAnimatedNode
{
public:
    explicit FakeAnimatedNode(Lines* log) : m_log(log) {}
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "FakeAnimatedNode"; }
    int32_t GetVertexCount() override { return 0; }
    int32_t GetIndexCount() override { return 0; }
    void WriteVertices(CPVertex*, uint16_t*, uint16_t, bool) override {}
    CPSmartPtr<CPMaterial> GetMaterial() override { return CPSmartPtr<CPMaterial>(); }
    void StartAnimation(const AnimationRequest& request, bool restart) override
    {
        m_log->push_back(request.name + (restart ? " restart" : ""));
    }
    void SetMaterial(const CPSmartPtr<CPMaterial>&) override { m_log->push_back("material"); }
    IPRenderNode* CloneForOwner(CPGameObject*) const override
    {
        m_log->push_back("clone");
        return new FakeAnimatedNode(m_log);
    }

private:
    Lines* m_log;
};

TEST_F(GameObjectLifecycle, AnimationsAndMaterialsReachTheNodesOfTheirKind)
{
    Lines log;
    CPGameObject root("root");
    root.SetKind(kRenderNodeAnimated);
    root.SetRenderNode(new FakeAnimatedNode(&log));
    auto* mesh = new CPGameObject("mesh"); // kind 0 ignores animations
    mesh->SetKind(kRenderNodeMesh);
    auto* meshNode = new CPRenderObject(mesh);
    mesh->SetRenderNode(meshNode);
    root.AddChild(mesh);
    auto* animatedChild = new CPGameObject("legs");
    animatedChild->SetKind(kRenderNodeAnimated);
    animatedChild->SetRenderNode(new FakeAnimatedNode(&log));
    mesh->AddChild(animatedChild);

    AnimationRequest walk;
    walk.name = "walk";
    root.StartAnimation(walk, true);
    EXPECT_EQ(log, (Lines{"walk restart", "walk restart"}));

    log.clear();
    root.ApplyMaterial(); // no fire material anywhere
    EXPECT_TRUE(log.empty());

    CPGameObject copy("copy");
    copy.CopyFrom(&root);
    EXPECT_EQ(log, (Lines{"clone", "clone"}));
    EXPECT_NE(copy.GetRenderNode(), nullptr);
}

TEST_F(GameObjectLifecycle, OnlyIdleBecomesTheOwnTaskAndReplacedAnimationsGo)
{
    CPGameObject object("door");
    EXPECT_TRUE(object.IsStatic());
    auto* open = new CountingAnimation();
    object.AddAnimation("open", open);
    EXPECT_TRUE(object.HasAnimations());
    EXPECT_FALSE(object.IsStatic());
    EXPECT_EQ(object.GetOwnTask(), nullptr);
    EXPECT_FALSE(open->IsLooping());
    auto* idle = new CountingAnimation();
    object.AddAnimation("idle", idle);
    EXPECT_EQ(object.GetOwnTask(), idle);
    auto* idle2 = new CountingAnimation();
    object.AddAnimation("idle", idle2); // the first idle is deleted (LeakSanitizer checks)
    EXPECT_EQ(object.GetOwnTask(), idle2);
    EXPECT_EQ(object.GetAnimation("idle"), idle2);
    EXPECT_EQ(object.GetAnimation("open"), open);
}

class GameObjectDescription : public TempGameFolderTest
{
protected:
    GameObjectDescription() : TempGameFolderTest("kovrant_description") {}
};

TEST_F(GameObjectDescription, LoadsFromTheDescriptionsFolderInAnyCase)
{
    WriteFile("data/DESCRIPTIONS/Car.xml", Text("<root><physics mass=\"3\"/></root>"));
    WriteFile("data/DESCRIPTIONS/broken.xml", Text("<root><physics></root>"));
    CPGameObject object("car");
    object.SetDescriptionName("car.xml");
    ASSERT_TRUE(object.LoadDescription());
    ASSERT_NE(object.GetDescription().RootElement(), nullptr);
    EXPECT_STREQ(object.GetDescription().RootElement()->Value(), "root");

    object.SetDescriptionName("missing.xml");
    EXPECT_FALSE(object.LoadDescription());
    EXPECT_TRUE(m_reports.empty()) << "a missing description is silent";
    object.SetDescriptionName("broken.xml");
    EXPECT_FALSE(object.LoadDescription());
    EXPECT_NE(m_reports.find("broken.xml"), std::string::npos) << m_reports;
    EXPECT_EQ(object.GetDescription().FirstChild(), nullptr) << "nothing half-read is kept";

    // Only a declaration: well-formed, but there is nothing to read.
    WriteFile("data/DESCRIPTIONS/empty.xml", Text("<?xml version=\"1.0\"?>\n"));
    object.SetDescriptionName("empty.xml");
    EXPECT_FALSE(object.LoadDescription());
    EXPECT_NE(m_reports.find("empty.xml\" of \"car\" has no root element"), std::string::npos) << m_reports;
}

// Descriptions are data a player may replace: every truncation and
// byte flip of a real one loads or fails cleanly (the sanitizers watch).
TEST_F(GameObjectDescription, DamagedDescriptionsLoadOrFailCleanly)
{
    const std::string seed = "<?xml version=\"1.0\"?>\n<root>\n  <physics mass=\"1200\" weight=\"2.5\"/>\n"
                             "  <geometry><wheels count=\"4\">&amp;</wheels></geometry>\n  <!-- note -->\n"
                             "  <camera distance=\"8\" height=\"3\"/>\n"
                             "  <name \xd0\x91\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0=\"\xe2\x82\xac\xf0\x9f\x9a\x97\"/>\n</root>\n";
    CPGameObject object("car");
    object.SetDescriptionName("car.xml");
    int loaded = 0;
    auto attempt = [&](const std::string& text) {
        WriteFile("Data/Descriptions/car.xml", Text(text));
        if (object.LoadDescription()) {
            ++loaded;
            EXPECT_NE(object.GetDescription().RootElement(), nullptr);
        }
    };
    for (size_t n = 0; n <= seed.size(); ++n)
        attempt(seed.substr(0, n));
    for (size_t i = 0; i < seed.size(); ++i)
        // Lead bytes of two, three and four byte characters: a file may end
        // inside a character.
        for (char flip : {'\0', '<', '"', '\xff', '\xd0', '\xe7', '\xf0'}) {
            std::string damaged = seed;
            damaged[i] = flip;
            attempt(damaged);
        }
    EXPECT_GT(loaded, 0);
    attempt(seed);
    EXPECT_STREQ(object.GetDescription().RootElement()->FirstChildElement()->Value(), "physics");
}

TEST_F(GameObjectDescription, ElementsAreFoundAtTheTopOrUnderTheOneRoot)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* attribute;  // the found element's "v", or null for none
    };
    const Case cases[] = {
        {"<physics v=\"top\"/><camera v=\"c\"/>", "camera", "c"},
        {"<root><physics v=\"under\"/></root>", "physics", "under"},
        {"<physics v=\"top\"/>", "physics", "top"},
        {"<root><camera/></root>", "physics", nullptr},
        // Two top-level elements: neither is "the" root, so nothing under them counts.
        {"<a><physics v=\"x\"/></a><b/>", "physics", nullptr},
        {"", "physics", nullptr},
    };
    for (const Case& c : cases) {
        WriteFile("Data/Descriptions/d.xml", Text(c.text));
        CPGameObject object("car");
        object.SetDescriptionName("d.xml");
        object.LoadDescription();
        const TiXmlElement* found = object.FindDescriptionElement(c.name);
        if (!c.attribute) {
            EXPECT_EQ(found, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.text;
        EXPECT_STREQ(found->Attribute("v"), c.attribute) << c.text;
    }
    EXPECT_EQ(CPGameObject("x").FindDescriptionElement(nullptr), nullptr);
}
}
