#include "scene/Particle.h"

#include <cmath>

namespace
{
// The fields of one request without its chain.
void CopyFields(ParticleSpawnInfo& to, const ParticleSpawnInfo& from)
{
    to.templateName = from.templateName;
    to.position = from.position;
    to.velocity = from.velocity;
    to.acceleration = from.acceleration;
    to.size = from.size;
    to.growth = from.growth;
    to.lifetime = from.lifetime;
    to.fade = from.fade;
    to.alignToMotion = from.alignToMotion;
    to.callback = from.callback;
    to.owner = from.owner;
}
}

std::unique_ptr<ParticleSpawnInfo> CopyChain(const ParticleSpawnInfo* head)
{
    std::unique_ptr<ParticleSpawnInfo> first;
    std::unique_ptr<ParticleSpawnInfo>* tail = &first;
    for (const ParticleSpawnInfo* from = head; from; from = from->chained.get()) {
        *tail = std::make_unique<ParticleSpawnInfo>();
        CopyFields(**tail, *from);
        tail = &(*tail)->chained;
    }
    return first;
}

ParticleSpawnInfo::ParticleSpawnInfo(const ParticleSpawnInfo& other)
{
    CopyFields(*this, other);
    chained = CopyChain(other.chained.get());
}

ParticleSpawnInfo& ParticleSpawnInfo::operator=(const ParticleSpawnInfo& other)
{
    if (this != &other) {
        // The chain first: other may be part of this request's own chain.
        std::unique_ptr<ParticleSpawnInfo> chain = CopyChain(other.chained.get());
        CopyFields(*this, other);
        chained = std::move(chain);
    }
    return *this;
}

ParticleSpawnInfo::~ParticleSpawnInfo()
{
    std::unique_ptr<ParticleSpawnInfo> next = std::move(chained);
    while (next)
        next = std::move(next->chained);
}

size_t ParticleSpawnInfo::ChainLength() const
{
    size_t n = 0;
    for (const ParticleSpawnInfo* p = chained.get(); p; p = p->chained.get())
        ++n;
    return n;
}

Particle::Particle(const ParticleSpawnInfo& request)
    : position(request.position), previousPosition(request.position), velocity(request.velocity),
      acceleration(request.acceleration), growth(request.growth), size(request.size), lifetime(request.lifetime),
      fade(request.fade), alignToMotion(request.alignToMotion), chained(CopyChain(request.chained.get())),
      callback(request.callback), owner(request.owner)
{
}

Particle::Particle(const Particle& other)
    : position(other.position), previousPosition(other.previousPosition), velocity(other.velocity),
      lastVelocity(other.lastVelocity), acceleration(other.acceleration), growth(other.growth), size(other.size),
      age(other.age), lifetime(other.lifetime), fade(other.fade), atlasRate(other.atlasRate),
      rotation(other.rotation), alignToMotion(other.alignToMotion), chained(CopyChain(other.chained.get())),
      callback(other.callback), owner(other.owner)
{
}

Particle& Particle::operator=(const Particle& other)
{
    if (this != &other) {
        Particle copy(other);
        *this = std::move(copy);
    }
    return *this;
}

VECTOR3 NormalisedDirection(const VECTOR3& direction)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (!(length > 1e-20f) || !std::isfinite(length))
        return VECTOR3(0.0f, 0.0f, 1.0f);
    return direction / length;
}
