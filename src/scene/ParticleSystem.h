#pragma once
// A timed emitter, the drawable of a game object of kind 4: a kernel task
// that every interval sends one chain of spawn requests, built from its
// emitter descriptions, to the particles manager. While it runs it sends
// its damage to the scripted owner of its game object each emission, and at
// half its lifetime makes that owner switch to its fire material. Flames on
// burning objects are clones of the manager's flame templates.
//
// Ownership: the game object whose node it is deletes it; flame templates
// belong to the particles manager. The owner link is plain; the damage
// target is held by its serial (a target that is gone receives nothing).
#include <cstdint>
#include <string>
#include <vector>

#include "core/Task.h"
#include "scene/Particle.h"

class CPGameObject;

class CPParticleSystem : public IPTask
{
public:
    // More emissions than this in one update are dropped with the time
    // they stand for (an interval far below a frame would otherwise keep
    // one update busy without end).
    static constexpr int kMaxEmissionsPerUpdate = 1000;

    // No owner and no descriptions: it keeps its timers and emits nothing.
    CPParticleSystem() = default;
    // The names are looked up in the manager's descriptions; a name it does
    // not know is skipped.
    CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& descriptionNames);
    ~CPParticleSystem() override = default;

    // Restarts the time and the elapsed time.
    bool Start() override;
    // Emits as often as the interval fits the accumulated frame time (at
    // most once per update with an interval of 0 or less), sends the damage,
    // stops itself once its lifetime has passed and applies the owner's
    // fire material at half-life.
    void Update() override;
    int32_t GetKind() const override { return 1; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPParticleSystem"; }
    // A new, unstarted system with the same owner, names, descriptions,
    // interval, lifetime, damage, damage target and priority.
    CPSmartPtr<IPTask> Clone() const override;

    // One frame's step with the frame time given (Update uses the timer's).
    void Step(float dt);
    // Sends one chain of requests, the first from the owner's position.
    void Emit();
    // The request of one description; the owner's world matrix places and
    // turns it (identity without an owner).
    ParticleSpawnInfo MakeSpawnInfo(const ParticleSystemDesc& desc, bool addOwnerPosition) const;

    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    float GetInterval() const { return m_interval; }
    void SetInterval(float interval) { m_interval = interval; }
    float GetLifetime() const { return m_lifetime; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    float GetDamage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    CPGameObject* GetDamageTarget() const;
    void SetDamageTarget(CPGameObject* target);
    float GetTime() const { return m_time; }
    float GetElapsed() const { return m_elapsed; }
    const std::vector<ParticleSystemDesc>& GetDescriptions() const { return m_descriptions; }
    const std::vector<std::string>& GetDescriptionNames() const { return m_descriptionNames; }

private:
    void SendEmissionDamage();

    std::vector<ParticleSystemDesc> m_descriptions;
    std::vector<std::string> m_descriptionNames;
    float m_time = 0.0f;
    float m_interval = 0.5f;
    float m_lifetime = -1.0f;
    float m_elapsed = 0.0f;
    float m_damage = 0.0f;
    int32_t m_damageTargetSerial = 0;
    CPGameObject* m_owner = nullptr; // not owned
};
