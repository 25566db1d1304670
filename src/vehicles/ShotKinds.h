#pragma once
// The shot kinds of "Data\shots.txt":
//   bullet  speed;range;damage;hit shot;model;sound
//           flies straight at its speed until it hits something or has flown
//           its range; a hit takes the damage and fires the hit shot there.
//   rocket  speed;range;damage;explosion;model;sound
//           flies like a bullet, but one launched 30 degrees or more upwards
//           is lobbed and falls under gravity; it explodes (fires the
//           explosion, which carries its damage) where it hits or at the end
//           of its range.
//   burst   particle template;count;radius;damage;sound
//           at its launch throws count particles of the template about,
//           damages everything within the radius once, and is over.
// The damage of a bullet or rocket launched with a value (a weapon's
// damage) is that value times its damage; launched with -1 it is its own
// damage. A burst's damage is the value it is launched with, or its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/Particle.h"
#include "vehicles/Shot.h"
#include "vehicles/ShotHits.h"

// One kind of the shots file: its word, the types of its parameters after
// the name and kind ('f' a number, 'i' a whole number, 's' text; the last is
// the sound) and its maker.
struct ShotKind
{
    const char* word;
    const char* paramTypes;
    CPShot* (*make)(const std::string& name);

    size_t GetParamCount() const;
};

// The kind of that word, or null.
const ShotKind* FindShotKind(const std::string& word);
const std::vector<ShotKind>& GetShotKinds();

// A shot on a straight or falling path: the common part of bullets and
// rockets.
class CPFlyingShot : public CPShot
{
public:
    static constexpr float kGravity = 9.8f;

    explicit CPFlyingShot(const std::string& name) : CPShot(name) {}

    // speed;range;damage;hit or explosion shot;model;sound. Numbers below 0
    // (or none) count as 0; the model is loaded by the prototype only.
    void SetParams(const std::vector<std::string>& params) override;
    // A launch without a direction goes nowhere: the shot is over at once.
    void Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner) override;
    bool Update() override;

    float GetSpeed() const { return m_speed; }
    float GetRange() const { return m_range; }
    float GetDamage() const { return m_damage; }
    const std::string& GetHitShotName() const { return m_hitShot; }
    float GetTravelled() const { return m_travelled; }
    const VECTOR3& GetVelocity() const { return m_velocity; }
    bool IsFalling() const { return m_falling != 0; }
    // The damage this launch carries (see the kinds above).
    float GetHitDamage() const;

protected:
    void CopyFlightInto(CPFlyingShot& clone) const;
    // A falling path for this launch direction (unit length)?
    virtual bool FallsAt(const VECTOR3& direction) const { return false; }
    // The shot met something, or flew its whole range (then hit is null);
    // direction is that of the last step.
    virtual void Finish(const ShotHit* hit, const VECTOR3& direction) = 0;

private:
    float m_speed = 0.0f;
    float m_range = 0.0f;
    float m_damage = 0.0f;
    std::string m_hitShot;
    VECTOR3 m_velocity;
    float m_travelled = 0.0f;
    uint8_t m_flying = 0;
    uint8_t m_falling = 0;
};

class CPBulletShot : public CPFlyingShot
{
public:
    explicit CPBulletShot(const std::string& name) : CPFlyingShot(name) {}
    CPShot* Clone() const override;

protected:
    void Finish(const ShotHit* hit, const VECTOR3& direction) override;
};

class CPRocketShot : public CPFlyingShot
{
public:
    // sin 30 degrees: launched this steeply or more, a rocket is lobbed.
    static constexpr float kLobbedSine = 0.5f;

    explicit CPRocketShot(const std::string& name) : CPFlyingShot(name) {}
    CPShot* Clone() const override;

protected:
    bool FallsAt(const VECTOR3& direction) const override { return direction.z >= kLobbedSine; }
    void Finish(const ShotHit* hit, const VECTOR3& direction) override;
};

class CPBurstShot : public CPShot
{
public:
    // A burst throws at most this many particles.
    static constexpr int32_t kMaxParticles = 256;

    explicit CPBurstShot(const std::string& name) : CPShot(name) {}
    CPShot* Clone() const override;
    // particle template;count;radius;damage;sound. The count is kept within
    // 0..kMaxParticles, the radius and damage at 0 or more.
    void SetParams(const std::vector<std::string>& params) override;
    // Throws the particles and deals the damage.
    void Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner) override;
    // A burst is over once launched.
    bool Update() override { return false; }

    const std::string& GetTemplateName() const { return m_particle.templateName; }
    int32_t GetCount() const { return m_count; }
    float GetRadius() const { return m_radius; }
    float GetDamage() const { return m_damage; }

private:
    ParticleSpawnInfo m_particle;
    int32_t m_count = 0;
    float m_radius = 0.0f;
    float m_damage = 0.0f;
};
