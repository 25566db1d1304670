// A model's "psystem" lines become emitters of the particles manager's
// descriptions: they emit where their node is once the model is activated,
// and a copy of the model emits from the copy.
#include "scene/ModelFixture.h"

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "scene/ParticleObject.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"

using scene_test::ExpectNear;
using scene_test::Find;
using scene_test::TriangleNode;

namespace
{
class ParticleModelTest : public scene_test::ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        particles = std::make_unique<CPParticlesManager>();
        const std::string templates = "puff t.tga fx.fx 1 1 1 0 0\n";
        const std::string systems = "smoke1 puff 100 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n";
        particles->LoadTemplates(templates.data(), templates.size(), "Data\\particles.dat", false);
        particles->LoadDescriptions(systems.data(), systems.size(), "Data\\particlesystems.dat");
        particles->IPTask::Start();
    }
    void TearDown() override
    {
        trees.clear();
        particles.reset();
        ModelTest::TearDown();
    }
    std::vector<Particle>& Puffs() { return particles->FindTemplate("puff")->GetParticles(); }

    std::unique_ptr<CPParticlesManager> particles;
};
}

TEST_F(ParticleModelTest, APsystemLineEmitsFromItsNodeOnceTheModelIsActive)
{
    MeshFile file;
    file.roots = {TriangleNode("base")};
    WriteMesh("chimney.x", file);
    WriteText("Data/Meshes/chimney.rdf", "model=chimney.x\n"
                                         "psystem=smoke,base,0,0,2,0.25,smoke1,nothing\n");
    CPKernel kernel;
    CPGameObject* root = Load("chimney.rdf");
    ASSERT_NE(root, nullptr) << log->Text();
    CPGameObject* smoke = Find(root, "smoke");
    ASSERT_NE(smoke, nullptr);
    CPParticleSystem* system = smoke->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetOwner(), smoke);
    EXPECT_FLOAT_EQ(system->GetInterval(), 0.25f);
    EXPECT_EQ(system->GetDescriptionNames(), (std::vector<std::string>{"smoke1", "nothing"}));
    EXPECT_EQ(system->GetDescriptions().size(), 1u) << "the unknown name is skipped";
    EXPECT_FALSE(system->IsRunning()) << "the library starts nothing";

    root->Activate(300);
    ASSERT_TRUE(kernel.IsTaskRunning(system));
    EXPECT_EQ(system->GetPriority(), 300);
    system->Step(0.3f);
    ASSERT_EQ(Puffs().size(), 1u);
    ExpectNear(Puffs()[0].position, VECTOR3(0, 0, 2), "at the node");

    // A copy's emitter follows the copy.
    CPGameObject copy("copy");
    copy.CopyFrom(root);
    copy.SetPosition(VECTOR3(5, 0, 0));
    copy.UpdateTransform();
    CPParticleSystem* copied = Find(&copy, "smoke")->GetParticleSystem();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, system);
    EXPECT_EQ(copied->GetOwner(), Find(&copy, "smoke"));
    copied->Step(0.3f);
    ASSERT_EQ(Puffs().size(), 2u);
    ExpectNear(Puffs()[1].position, VECTOR3(5, 0, 2), "at the copy's node");

    root->Deactivate();
    EXPECT_FALSE(system->IsRunning());
}
