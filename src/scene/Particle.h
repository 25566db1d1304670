#pragma once
// The records of the particle code: a spawn request (what game code and the
// emitters send to the particles manager), one live particle (what a
// template keeps per particle), and an emitter description (one line of
// "Data\particlesystems.dat").
//
// Ownership: a request owns its chained request, and a particle owns the
// chained request it will send; copies copy the chain deeply. The owner
// handed to the callback is not owned: it is held by its serial, so an
// owner that is gone reads as none and its callback is not called.
#include <cstdint>
#include <memory>
#include <string>

#include "core/MMObject.h"
#include "platform/gfx/math/Math3D.h"

struct Particle;

// Called once per particle per update with the request's owner (null when
// the request had none). A callback that sets the particle's age to
// kParticleKillAge or more ends the particle.
using ParticleCallback = void (*)(IPMMObject* owner, Particle* particle);

// The age a callback gives a particle to end it, whatever its lifetime.
constexpr float kParticleKillAge = 1000.0f;

// The owner of a request or particle, held by its serial.
class ParticleOwner
{
public:
    ParticleOwner() = default;
    explicit ParticleOwner(IPMMObject* owner) { Set(owner); }
    void Set(IPMMObject* owner) { m_serial = owner ? owner->GetSerial() : 0; }
    // True when an owner was given (it may be gone since).
    bool WasGiven() const { return m_serial != 0; }
    // The owner while it lives, else null.
    IPMMObject* Get() const { return m_serial ? ObjectRegistry::Find(m_serial) : nullptr; }

private:
    int32_t m_serial = 0;
};

struct ParticleSpawnInfo {
    std::string templateName;
    VECTOR3 position;     // world space
    VECTOR3 velocity;     // spot templates: rotation angles about x, y and z in radians
    VECTOR3 acceleration;
    float size = 0.0f;
    float growth = 0.0f;  // size change per second
    float lifetime = 0.0f; // seconds
    uint8_t fade = 0;
    uint8_t alignToMotion = 0;
    // Sent by the particle at half its lifetime, relative to its position.
    std::unique_ptr<ParticleSpawnInfo> chained;
    ParticleCallback callback = nullptr;
    ParticleOwner owner;

    ParticleSpawnInfo() = default;
    ParticleSpawnInfo(const ParticleSpawnInfo& other);
    ParticleSpawnInfo& operator=(const ParticleSpawnInfo& other);
    ParticleSpawnInfo(ParticleSpawnInfo&&) noexcept = default;
    ParticleSpawnInfo& operator=(ParticleSpawnInfo&&) noexcept = default;
    // Chains can be as long as a data line is: freed one by one, not by
    // recursion.
    ~ParticleSpawnInfo();

    // The number of requests in the chain after this one.
    size_t ChainLength() const;
};

// A copy of the request's chain (null for none), made without recursion.
std::unique_ptr<ParticleSpawnInfo> CopyChain(const ParticleSpawnInfo* head);

struct Particle {
    VECTOR3 position;
    VECTOR3 previousPosition; // where it was when last drawn
    VECTOR3 velocity;         // a spot's three rotation angles
    // The velocity at the last update in which none of its components was
    // zero (align-to-motion particles).
    VECTOR3 lastVelocity;
    VECTOR3 acceleration;
    float growth = 0.0f;
    float size = 0.0f;
    float age = 0.0f;
    float lifetime = 0.0f;
    uint8_t fade = 0;
    float atlasRate = 0.0f; // cells per second
    float rotation = 0.0f;  // roll about the view axis, radians
    uint8_t alignToMotion = 0;
    std::unique_ptr<ParticleSpawnInfo> chained;
    ParticleCallback callback = nullptr;
    ParticleOwner owner;

    Particle() = default;
    // A new particle of age 0 from the request (its chain copied).
    explicit Particle(const ParticleSpawnInfo& request);
    Particle(const Particle& other);
    Particle& operator=(const Particle& other);
    Particle(Particle&&) noexcept = default;
    Particle& operator=(Particle&&) noexcept = default;
};

// One emitter description.
struct ParticleSystemDesc {
    float lifetime = 0.0f;
    float growth = 0.0f;
    VECTOR3 direction{0.0f, 0.0f, 1.0f}; // made unit length when an emitter uses it
    float speed = 0.0f;
    VECTOR3 acceleration;
    float size = 1.0f;
    uint8_t fade = 1;
    std::string templateName;
    int32_t spread = 0; // cone angle in whole degrees
    VECTOR3 jitter;     // half-widths of the random start box
};

// The direction made unit length; a direction of no length (or not a
// number) becomes (0, 0, 1).
VECTOR3 NormalisedDirection(const VECTOR3& direction);
