// Fuzz target: the four particle data files. The same bytes are read as
// "Data\particles.dat", "Data\spots.dat", "Data\particlesystems.dat" and
// "Data\flames.dat"; then an emitter of every description and a clone of
// every flame run a few frames, with and without a camera, and every live
// template is written as a render block would write it.
#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

#include "render/Camera.h"
#include "scene/GameObject.h"
#include "scene/Ownership.h"
#include "scene/ParticleObject.h"
#include "scene/ParticleSystem.h"
#include "scene/ParticlesManager.h"

namespace
{
constexpr size_t kMaxEmitterNames = 16;
constexpr size_t kMaxFlames = 8;
constexpr int kFrames = 4;
constexpr float kFrameTime = 0.05f;

// What a render block does with a template: ask for the counts, give room
// for exactly that much, and expect every index to name a written vertex.
void WriteLikeARenderBlock(CPParticleObject& object, std::vector<CPVertex>& vertices, std::vector<uint16_t>& indices)
{
    const int32_t vertexCount = object.GetVertexCount();
    const int32_t indexCount = object.GetIndexCount();
    FUZZ_CHECK(vertexCount >= 0 && vertexCount <= 65535 && indexCount >= 0);
    vertices.assign(size_t(vertexCount), CPVertex());
    indices.assign(size_t(indexCount), 0);
    const uint16_t base = 7;
    object.WriteVertices(vertices.data(), indices.data(), base, false);
    for (uint16_t index : indices)
        FUZZ_CHECK(index >= base && index < base + vertexCount);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    const char* text = reinterpret_cast<const char*>(data);
    {
        CPParticlesManager manager;
        manager.LoadTemplates(text, size, "Data\\particles.dat", false);
        manager.LoadTemplates(text, size, "Data\\spots.dat", true);
        manager.LoadDescriptions(text, size, "Data\\particlesystems.dat");
        manager.LoadFlames(text, size, "Data\\flames.dat");
        manager.IPTask::Start();

        std::vector<NamedParticleSystemDesc> descriptions;
        ReadParticleSystemDescs(text, size, "Data\\particlesystems.dat", &descriptions);
        std::vector<std::string> names;
        for (size_t i = 0; i < descriptions.size() && names.size() < kMaxEmitterNames; ++i)
            names.push_back(descriptions[i].name);

        CPGameObject owner("owner");
        owner.SetPosition(VECTOR3(1, 2, 3));
        owner.UpdateTransform();
        CPParticleSystem emitter(&owner, names);
        emitter.SetInterval(0.02f);
        emitter.Start();
        std::vector<CPSmartPtr<IPTask>> flames;
        for (size_t i = 0; i < manager.GetFlameCount() && flames.size() < kMaxFlames; ++i)
            if (CPParticleSystem* flame = manager.GetFlame(int32_t(i))) {
                flames.push_back(flame->Clone());
                auto* system = static_cast<CPParticleSystem*>(flames.back().Get());
                system->SetOwner(&owner);
                system->Start();
            }

        // Every template gets one request of every kind besides.
        std::vector<ParticleTemplateLine> templates;
        ReadParticleTemplates(text, size, "Data\\particles.dat", &templates);
        for (const ParticleTemplateLine& line : templates) {
            ParticleSpawnInfo request;
            request.templateName = line.name;
            request.velocity = VECTOR3(1, 2, 3);
            request.lifetime = 0.1f;
            request.size = 1.0f;
            request.fade = 1;
            request.alignToMotion = 1;
            request.chained = std::make_unique<ParticleSpawnInfo>(request);
            manager.SpawnParticleSystem(request);
        }

        CPPerspectiveCamera camera;
        camera.SetLookAt(VECTOR3(0, -10, 5), VECTOR3(), VECTOR3(0, 0, 1));
        camera.BuildFrustum();
        std::vector<CPVertex> vertices;
        std::vector<uint16_t> indices;
        for (int frame = 0; frame < kFrames; ++frame) {
            SetCurrentCamera(frame % 2 ? &camera : nullptr);
            emitter.Step(kFrameTime);
            for (auto& flame : flames)
                static_cast<CPParticleSystem*>(flame.Get())->Step(kFrameTime);
            manager.Step(kFrameTime, nullptr);
            for (CPParticleObject* object : manager.GetLiveTemplates())
                WriteLikeARenderBlock(*object, vertices, indices);
        }
        SetCurrentCamera(nullptr);
        for (auto& flame : flames)
            DeleteHeld(flame);
    }
    DeletePendingObjects();
    return 0;
}
