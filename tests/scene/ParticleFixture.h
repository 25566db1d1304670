#pragma once
// A running particles manager with a material library and the frame time
// and random seed under the test's control, the templates it needs given as
// data lines, and a camera to look at the particles with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "render/Camera.h"
#include "render/MaterialManager.h"
#include "scene/LogCapture.h"
#include "scene/ParticleObject.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"

namespace scene_test
{

class ParticleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log = std::make_unique<LogCapture>();
        materials = std::make_unique<CPMaterialManager>();
        manager = std::make_unique<CPParticlesManager>();
        SeedRand(1);
        savedDelta = g_DeltaTime;
        g_DeltaTime = 0.0f;
    }
    void TearDown() override
    {
        SetCurrentCamera(nullptr);
        camera.reset();
        manager.reset();
        DeletePendingObjects();
        materials.reset();
        log.reset();
        g_DeltaTime = savedDelta;
    }

    // The manager as Start leaves it, with the lines given in place of the
    // files (each text is a whole file).
    void Load(const std::string& particles, const std::string& spots = "", const std::string& systems = "",
              const std::string& flames = "")
    {
        manager->LoadTemplates(particles.data(), particles.size(), "Data\\particles.dat", false);
        manager->LoadTemplates(spots.data(), spots.size(), "Data\\spots.dat", true);
        manager->LoadDescriptions(systems.data(), systems.size(), "Data\\particlesystems.dat");
        manager->LoadFlames(flames.data(), flames.size(), "Data\\flames.dat");
        manager->IPTask::Start();
    }

    static ParticleSpawnInfo Request(const std::string& name, const VECTOR3& position, float lifetime,
                                     float size = 1.0f)
    {
        ParticleSpawnInfo r;
        r.templateName = name;
        r.position = position;
        r.lifetime = lifetime;
        r.size = size;
        return r;
    }

    CPParticleObject* Template(const std::string& name) const { return manager->FindTemplate(name); }

    // A camera at eye looking at target, z up, made current.
    CPPerspectiveCamera* LookFrom(const VECTOR3& eye, const VECTOR3& target)
    {
        camera = std::make_unique<CPPerspectiveCamera>();
        camera->SetLookAt(eye, target, VECTOR3(0.0f, 0.0f, 1.0f));
        camera->BuildFrustum();
        SetCurrentCamera(camera.get());
        return camera.get();
    }

    // The template's vertices and indices as a render block would ask for them.
    struct Written {
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
    };
    static Written Write(CPParticleObject& object, uint16_t base = 0)
    {
        Written out;
        out.vertices.resize(size_t(object.GetVertexCount()));
        out.indices.resize(size_t(object.GetIndexCount()));
        object.WriteVertices(out.vertices.data(), out.indices.data(), base, false);
        return out;
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<CPMaterialManager> materials;
    std::unique_ptr<CPParticlesManager> manager;
    std::unique_ptr<CPPerspectiveCamera> camera;
    float savedDelta = 0.0f;
};

inline VECTOR3 At(const CPVertex& v) { return VECTOR3(v.x, v.y, v.z); }

} // namespace scene_test
