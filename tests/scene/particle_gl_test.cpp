// A smoke emitter drawn through the renderer on the headless GL device: its
// particle shows where the camera sees it, fades with its age, and is gone
// once the particles are stopped.
#include "render/render_gl_fixture.h"

#include "render/Camera.h"
#include "scene/GameObject.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"

namespace
{
class ParticleGLTest : public RenderGLTest
{
protected:
    std::vector<std::string> Effects() const override
    {
        return {"simple.fx", "error.fx", "shad2.fx", "particle.fx"};
    }
    void SetUp() override
    {
        RenderGLTest::SetUp();
        if (HasFatalFailure())
            return;
        particles = std::make_unique<CPParticlesManager>();
        const std::string templates = "smoke white.tga particle.fx 1 1 1 0 80\n";
        const std::string systems = "smoke1 smoke 4 1 0 1 0 0 0 0 1 0 0 0 0 0 0\n";
        particles->LoadTemplates(templates.data(), templates.size(), "Data\\particles.dat", false);
        particles->LoadDescriptions(systems.data(), systems.size(), "Data\\particlesystems.dat");
        ASSERT_TRUE(particles->IPTask::Start());
        camera.SetLookAt(VECTOR3(0, -5, 0), VECTOR3(0, 0, 0), VECTOR3(0, 0, 1));
        camera.MarkProjectionDirty();
        camera.BuildFrustum();
        SetCurrentCamera(&camera);
    }
    void BeforeMaterialsGo() override
    {
        SetCurrentCamera(nullptr);
        particles.reset();
    }
    // The particles' frame, then the renderer's.
    std::vector<uint32_t> DrawFrame(float dt)
    {
        particles->Step(dt, render->GetRootBlock());
        Frame();
        return Pixels();
    }
    static uint32_t Grey(uint32_t pixel) { return pixel & 0xFF; }

    std::unique_ptr<CPParticlesManager> particles;
    CPPerspectiveCamera camera;
};
}

TEST_F(ParticleGLTest, ASmokeEmitterDrawsItsParticleWhereTheCameraLooks)
{
    CPGameObject owner("chimney");
    CPParticleSystem smoke(&owner, {"smoke1"});
    smoke.SetInterval(0.5f);
    ASSERT_TRUE(smoke.Start());
    smoke.Step(0.6f);
    ASSERT_EQ(particles->GetLiveTemplates().size(), 1u);

    std::vector<uint32_t> pixels = DrawFrame(0.01f);
    // A white quad of half size 1 at distance 5: about 11 pixels each way
    // of the middle of the 64 x 64 frame.
    EXPECT_GE(Grey(At(pixels, 32, 32)), 0xF0u) << "the particle at the middle";
    EXPECT_GE(Grey(At(pixels, 26, 38)), 0xF0u);
    EXPECT_EQ(At(pixels, 32, 4), 0u) << "above it nothing";
    EXPECT_EQ(At(pixels, 4, 32), 0u) << "beside it nothing";

    // Past three quarters of its life it is faded to a quarter.
    const uint32_t fresh = Grey(At(pixels, 32, 32));
    pixels = DrawFrame(3.0f);
    const uint32_t old = Grey(At(pixels, 32, 32));
    EXPECT_LT(old, fresh / 2);
    EXPECT_GT(old, 0u);

    particles->StopAll();
    pixels = DrawFrame(0.01f);
    EXPECT_EQ(At(pixels, 32, 32), 0u) << "stopped: nothing drawn";
}
