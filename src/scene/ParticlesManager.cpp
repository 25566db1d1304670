#include "scene/ParticlesManager.h"

#include <algorithm>

#include "core/FileReader.h"
#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/ParticleObject.h"
#include "scene/ParticleSystem.h"
#include "scene/SpotParticleObject.h"

namespace
{
CPParticlesManager* g_particlesManager = nullptr;

// Templates of this name get a random roll of whole degrees.
const char* const kDebrisTemplate = "derbis";
constexpr float kDegree = 0.017453292f;
}

CPParticlesManager::CPParticlesManager() { g_particlesManager = this; }

CPParticlesManager::~CPParticlesManager()
{
    ClearFlames();
    DeleteTemplates();
    if (g_particlesManager == this)
        g_particlesManager = nullptr;
}

CPParticlesManager* GetParticlesManager() { return g_particlesManager; }

// --- loading ---

bool CPParticlesManager::Start()
{
    if (IsRunning())
        return false;
    // Read in this order: flames name descriptions, descriptions name templates.
    const bool read = LoadFile("Data\\particles.dat", &CPParticlesManager::LoadParticleTemplates) &&
                      LoadFile("Data\\spots.dat", &CPParticlesManager::LoadSpotTemplates) &&
                      LoadFile("Data\\particlesystems.dat", &CPParticlesManager::LoadDescriptions) &&
                      LoadFile("Data\\flames.dat", &CPParticlesManager::LoadFlames);
    if (!read) {
        GetMessageLog()->Print(0, "Particles: the particle data is incomplete; no particle is drawn\n");
        return false;
    }
    return IPTask::Start();
}

bool CPParticlesManager::LoadFile(const char* path,
                                  void (CPParticlesManager::*load)(const char*, size_t, const std::string&))
{
    CPFileReader reader(path);
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "Particles: \"%s\" could not be read\n", path);
        return false;
    }
    (this->*load)(reader.GetData(), static_cast<size_t>(reader.GetDataSize()), path);
    return true;
}

void CPParticlesManager::LoadParticleTemplates(const char* text, size_t length, const std::string& fileName)
{
    LoadTemplates(text, length, fileName, false);
}

void CPParticlesManager::LoadSpotTemplates(const char* text, size_t length, const std::string& fileName)
{
    LoadTemplates(text, length, fileName, true);
}

void CPParticlesManager::LoadTemplates(const char* text, size_t length, const std::string& fileName, bool spots)
{
    std::vector<ParticleTemplateLine> lines;
    ReadParticleTemplates(text, length, fileName, &lines);
    for (const ParticleTemplateLine& line : lines)
        AddTemplate(line, spots);
}

void CPParticlesManager::AddTemplate(const ParticleTemplateLine& line, bool spot)
{
    CPParticleObject* object = spot ? new CPSpotParticleObject() : new CPParticleObject();
    object->SetAtlas(line.columns, line.rows, line.frames);
    object->SetFlag(line.flag);
    object->SetKeys(line.keys);
    if (CPMaterialManager* materials = GetMaterialManager())
        object->SetMaterial(materials->GetMaterial(line.kind + (spot ? kSpotPassBase : kParticlePassBase),
                                                   line.effect, {line.texture}));

    CPParticleObject*& slot = m_templates[line.name];
    if (slot) {
        // The template it replaces leaves the live list. A render block may
        // still list it for this frame, so it goes after the kernel's pass.
        for (size_t i = 0; i < m_live.size(); ++i)
            if (m_live[i] == slot)
                m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(i--));
        AddPendingDelete(slot);
    }
    slot = object;
    // Every template may be live at once.
    m_live.reserve(m_templates.size());
}

void CPParticlesManager::LoadDescriptions(const char* text, size_t length, const std::string& fileName)
{
    std::vector<NamedParticleSystemDesc> lines;
    ReadParticleSystemDescs(text, length, fileName, &lines);
    for (NamedParticleSystemDesc& line : lines) {
        m_descriptions[line.name] = line.desc;
        m_unknownDescriptions.erase(line.name);
    }
}

void CPParticlesManager::LoadFlames(const char* text, size_t length, const std::string& fileName)
{
    std::vector<FlameLine> lines;
    ReadFlameLines(text, length, fileName, &lines);
    // The flame types index this file's lines, so a new read replaces the list.
    ClearFlames();
    for (const FlameLine& line : lines) {
        if (!line.valid) {
            m_flames.push_back(nullptr);
            continue;
        }
        auto* flame = new CPParticleSystem(nullptr, line.descriptions);
        flame->SetInterval(line.interval);
        flame->SetLifetime(line.lifetime);
        flame->SetDamage(line.damage);
        m_flames.push_back(flame);
    }
}

// --- lookups ---

ParticleSystemDesc* CPParticlesManager::FindDescription(const std::string& name)
{
    auto it = m_descriptions.find(name);
    if (it != m_descriptions.end())
        return &it->second;
    if (m_unknownDescriptions.insert(name).second)
        GetMessageLog()->Print(0, "Particles: no emitter description \"%s\"; emitters skip it\n", name.c_str());
    return nullptr;
}

CPParticleObject* CPParticlesManager::FindTemplate(const std::string& name) const
{
    auto it = m_templates.find(name);
    return it != m_templates.end() ? it->second : nullptr;
}

CPParticleSystem* CPParticlesManager::GetFlame(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_flames.size())
        return nullptr;
    return m_flames[static_cast<size_t>(index)];
}

void CPParticlesManager::AddFlame(CPParticleSystem* flame)
{
    if (flame)
        m_flames.push_back(flame);
}

void CPParticlesManager::ClearFlames()
{
    for (CPParticleSystem* flame : m_flames)
        delete flame;
    m_flames.clear();
}

CPParticleSystem* CPParticlesManager::CreateParticleSystem(CPGameObject* owner,
                                                           const std::vector<std::string>& descriptionNames,
                                                           float interval)
{
    auto* system = new CPParticleSystem(owner, descriptionNames);
    system->SetInterval(interval);
    return system;
}

void CPParticlesManager::DeleteTemplates()
{
    m_live.clear();
    for (auto& entry : m_templates)
        delete entry.second;
    m_templates.clear();
}

// --- the frame ---

void CPParticlesManager::SpawnParticleSystem(const ParticleSpawnInfo& request)
{
    // Nothing updates a stopped manager's templates: they would only grow.
    if (!IsRunning())
        return;
    CPParticleObject* object = FindTemplate(request.templateName);
    if (!object) {
        if (m_unknownTemplates.insert(request.templateName).second)
            GetMessageLog()->Print(0, "Particles: no template \"%s\"; its particles are not made\n",
                                   request.templateName.c_str());
        return;
    }
    if (m_liveParticles >= kMaxLiveParticles) {
        if (!m_capReported)
            GetMessageLog()->Print(0, "Particles: %zu particles are alive; no more are made until some end\n",
                                   kMaxLiveParticles);
        m_capReported = true;
        return;
    }
    ++m_liveParticles;
    Particle particle(request);
    particle.rotation = request.templateName == kDebrisTemplate ? static_cast<float>(Rand() % 360) * kDegree : 0.0f;
    // An inactive template may still be listed (cleared on its own since
    // the last update): it is listed once, or it would update twice.
    if (!object->IsActive() && std::find(m_live.begin(), m_live.end(), object) == m_live.end())
        m_live.push_back(object);
    object->Emit(std::move(particle));
}

void CPParticlesManager::StopAll()
{
    for (auto& entry : m_templates)
        entry.second->Clear();
    m_live.clear();
    m_liveParticles = 0;
    ++m_stopCount;
}

void CPParticlesManager::Update()
{
    CPRender* render = GetRender();
    Step(g_DeltaTime, render ? render->GetRootBlock() : nullptr);
}

void CPParticlesManager::Step(float dt, CPRenderBlock* block)
{
    const uint32_t stops = m_stopCount;
    // Index by index: an update may spawn into a template that joins the
    // list (it is updated in this pass too).
    for (size_t i = 0; i < m_live.size();) {
        CPParticleObject* object = m_live[i];
        object->Update(dt);
        if (m_stopCount != stops)
            return; // a callback stopped everything
        if (object->IsActive()) {
            if (block)
                block->AddRenderObject(object);
            ++i;
        } else {
            m_live.erase(m_live.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    size_t live = 0;
    for (const CPParticleObject* object : m_live)
        live += object->GetParticleCount();
    m_liveParticles = live;
}
