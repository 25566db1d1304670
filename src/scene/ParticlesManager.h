#pragma once
// The particle-template task. At Start it reads the four particle data
// files: camera-facing templates ("Data\particles.dat"), ground decals
// ("Data\spots.dat"), emitter descriptions ("Data\particlesystems.dat") and
// ready-made flame emitters ("Data\flames.dat", index = flame type). Game
// code and emitters send spawn requests naming a template; each frame the
// templates with live particles are updated and handed to the renderer's
// root block.
//
// Ownership: the manager owns its templates and flame templates and deletes
// them with itself. It is reached through GetParticlesManager.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Task.h"
#include "scene/Particle.h"
#include "scene/ParticleFiles.h"

class CPGameObject;
class CPParticleObject;
class CPParticleSystem;
class CPRenderBlock;

class CPParticlesManager : public IPTask
{
public:
    // The material pass key of a template is its kind plus these.
    static constexpr int32_t kParticlePassBase = 22;
    static constexpr int32_t kSpotPassBase = 20;
    // The most particles alive at once, over all templates. Data a player
    // may download sets emitters' rates and lifetimes (one file made
    // hundreds of thousands), and every live particle is updated each frame.
    static constexpr size_t kMaxLiveParticles = 32768;

    CPParticlesManager();
    ~CPParticlesManager() override;

    // Reads the four files, then starts. A file that cannot be read makes
    // Start fail (reported; what was read before it stays), and while the
    // manager does not run, spawn requests are refused.
    bool Start() override;
    // Updates the live templates and submits those still active.
    void Update() override;
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticlesManager"; }

    // One frame with the frame time and render block given (Update uses
    // the timer's and the renderer's root block; a null block submits
    // nothing).
    void Step(float dt, CPRenderBlock* block);

    // Emits one particle into the template the request names. Nothing
    // while the manager is not running; an unknown name is reported once;
    // nothing while kMaxLiveParticles live (reported once).
    void SpawnParticleSystem(const ParticleSpawnInfo& request);
    // Clears every template and empties the live list (the level's stop).
    void StopAll();

    // The flame template of that index, or null when the index is out of
    // range or its line could not be read (flame types come from data).
    // Callers attach a Clone of it.
    CPParticleSystem* GetFlame(int32_t index) const;
    // Appends a flame template; the manager owns and deletes it.
    void AddFlame(CPParticleSystem* flame);
    void ClearFlames();
    size_t GetFlameCount() const { return m_flames.size(); }

    // The emitter of a model's particle-system node ("psystem" lines): an
    // unstarted system for the owner to hold, from the named descriptions
    // of the manager (unknown names skipped; none without a manager),
    // emitting every interval seconds.
    static CPParticleSystem* CreateParticleSystem(CPGameObject* owner, const std::vector<std::string>& descriptionNames,
                                                  float interval);

    // The description of that name (unknown names are reported once), or
    // null. Emitters normalise its direction in place.
    ParticleSystemDesc* FindDescription(const std::string& name);
    size_t GetDescriptionCount() const { return m_descriptions.size(); }
    CPParticleObject* FindTemplate(const std::string& name) const;
    size_t GetTemplateCount() const { return m_templates.size(); }
    const std::vector<CPParticleObject*>& GetLiveTemplates() const { return m_live; }
    // The particles alive now (as of the last update, and those made since).
    size_t GetLiveParticleCount() const { return m_liveParticles; }

    // The readers of the four files, also for text already in memory. Each
    // adds to or replaces what was read before.
    void LoadTemplates(const char* text, size_t length, const std::string& fileName, bool spots);
    void LoadDescriptions(const char* text, size_t length, const std::string& fileName);
    void LoadFlames(const char* text, size_t length, const std::string& fileName);

private:
    bool LoadFile(const char* path, void (CPParticlesManager::*load)(const char*, size_t, const std::string&));
    void LoadParticleTemplates(const char* text, size_t length, const std::string& fileName);
    void LoadSpotTemplates(const char* text, size_t length, const std::string& fileName);
    void AddTemplate(const ParticleTemplateLine& line, bool spot);
    void DeleteTemplates();

    std::vector<CPParticleSystem*> m_flames;                        // owned; null for an unreadable line
    std::unordered_map<std::string, CPParticleObject*> m_templates; // owned
    std::vector<CPParticleObject*> m_live;                          // entries of m_templates
    std::unordered_map<std::string, ParticleSystemDesc> m_descriptions;
    // Names already reported as unknown.
    std::unordered_set<std::string> m_unknownTemplates;
    std::unordered_set<std::string> m_unknownDescriptions;
    // Raised by StopAll, so an update that a callback stopped ends.
    uint32_t m_stopCount = 0;
    size_t m_liveParticles = 0;
    bool m_capReported = false;
};

CPParticlesManager* GetParticlesManager();
