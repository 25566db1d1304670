#include "scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "scene/GameObject.h"
#include "scene/ParticlesManager.h"

namespace
{
constexpr float kDegree = 0.017453292f;

// rand() as a number in [0, 1].
float UnitRandom() { return static_cast<float>(Rand()) * (1.0f / 32767.0f); }
}

CPParticleSystem::CPParticleSystem(CPGameObject* owner, const std::vector<std::string>& descriptionNames)
    : m_descriptionNames(descriptionNames), m_owner(owner)
{
    CPParticlesManager* manager = GetParticlesManager();
    for (const std::string& name : m_descriptionNames)
        if (ParticleSystemDesc* desc = manager ? manager->FindDescription(name) : nullptr) {
            desc->direction = NormalisedDirection(desc->direction);
            m_descriptions.push_back(*desc);
        }
}

bool CPParticleSystem::Start()
{
    m_time = 0.0f;
    m_elapsed = 0.0f;
    return IPTask::Start();
}

CPSmartPtr<IPTask> CPParticleSystem::Clone() const
{
    auto* copy = new CPParticleSystem(m_owner, m_descriptionNames);
    copy->m_interval = m_interval;
    copy->m_lifetime = m_lifetime;
    copy->m_damage = m_damage;
    copy->m_damageTargetSerial = m_damageTargetSerial;
    copy->m_descriptions = m_descriptions;
    copy->SetPriority(GetPriority());
    return CPSmartPtr<IPTask>(copy);
}

CPGameObject* CPParticleSystem::GetDamageTarget() const
{
    return m_damageTargetSerial ? ObjectRegistry::FindAs<CPGameObject>(m_damageTargetSerial) : nullptr;
}

void CPParticleSystem::SetDamageTarget(CPGameObject* target) { m_damageTargetSerial = target ? target->GetSerial() : 0; }

void CPParticleSystem::Update() { Step(g_DeltaTime); }

void CPParticleSystem::SendEmissionDamage()
{
    if (CPGameObject* target = GetDamageTarget()) {
        VECTOR3 offset;
        offset.x = static_cast<float>(Rand()) / 32767.0f - 0.5f;
        offset.y = static_cast<float>(Rand()) / 32767.0f - 0.5f;
        offset.z = static_cast<float>(Rand()) / 32767.0f - 0.5f;
        target->SendDamage(target->GetPosition(), offset, m_damage, nullptr, 0);
    }
}

void CPParticleSystem::Step(float dt)
{
    const bool beforeHalfLife = m_elapsed < m_lifetime * 0.5f;
    const float timeBefore = m_time;
    const float elapsedBefore = m_elapsed;
    m_time += dt;

    auto emitOnce = [this] {
        if (m_owner)
            if (CPGameObject* scripted = m_owner->FindScriptOwner())
                scripted->SendDamage(VECTOR3(), VECTOR3(), m_damage, nullptr, 0);
        Emit();
        // The remaining accumulated time is still spent after a stop.
        if (m_lifetime > 0.0f && m_elapsed > m_lifetime)
            Stop();
    };

    if (m_interval > 0.0f) {
        int emissions = 0;
        while (m_time > m_interval && emissions < kMaxEmissionsPerUpdate) {
            ++emissions;
            SendEmissionDamage();
            m_time -= m_interval;
            m_elapsed += m_interval;
            emitOnce();
        }
        if (m_time > m_interval) {
            m_time = std::fmod(m_time, m_interval);
            m_elapsed = elapsedBefore + dt;
        } else {
            m_elapsed += m_time - timeBefore;
        }
    } else {
        // An interval of 0 or less would never be used up: one emission
        // per update at most.
        m_elapsed = elapsedBefore + dt;
        if (m_time > m_interval) {
            SendEmissionDamage();
            emitOnce();
        }
        m_time = 0.0f;
    }

    if (beforeHalfLife && m_elapsed >= m_lifetime * 0.5f && m_owner)
        if (CPGameObject* scripted = m_owner->FindScriptOwner())
            scripted->ApplyMaterial();
}

void CPParticleSystem::Emit()
{
    if (m_descriptions.empty())
        return;
    // Made in description order (the random numbers are drawn in that
    // order), then linked: each later request rides on the one before.
    std::vector<ParticleSpawnInfo> requests;
    requests.reserve(m_descriptions.size());
    for (size_t i = 0; i < m_descriptions.size(); ++i)
        requests.push_back(MakeSpawnInfo(m_descriptions[i], i == 0));
    std::unique_ptr<ParticleSpawnInfo> chain;
    for (size_t i = requests.size(); i-- > 1;) {
        auto link = std::make_unique<ParticleSpawnInfo>(std::move(requests[i]));
        link->chained = std::move(chain);
        chain = std::move(link);
    }
    requests[0].chained = std::move(chain);
    if (CPParticlesManager* manager = GetParticlesManager())
        manager->SpawnParticleSystem(requests[0]);
}

ParticleSpawnInfo CPParticleSystem::MakeSpawnInfo(const ParticleSystemDesc& desc, bool addOwnerPosition) const
{
    ParticleSpawnInfo request;
    request.templateName = desc.templateName;
    request.size = desc.size;
    request.growth = desc.growth;
    request.lifetime = desc.lifetime;
    request.fade = desc.fade;
    request.acceleration = desc.acceleration;

    // Uniform in the start box, x then y then z.
    const float jitter[3] = {desc.jitter.x, desc.jitter.y, desc.jitter.z};
    float position[3];
    for (int axis = 0; axis < 3; ++axis)
        position[axis] = UnitRandom() * 2.0f * jitter[axis] - jitter[axis];
    request.position = VECTOR3(position[0], position[1], position[2]);
    if (addOwnerPosition && m_owner) {
        const MATRIX& world = m_owner->GetWorldMatrix();
        request.position += VECTOR3(world.m[3][0], world.m[3][1], world.m[3][2]);
    }

    // A direction in the cone about +z, ...
    const float yaw = static_cast<float>(Rand() % 360) * kDegree;
    const int32_t halfSpread = desc.spread / 2;
    const float tilt = halfSpread != 0 ? static_cast<float>(Rand() % halfSpread) * kDegree : 0.0f;
    VECTOR3 velocity(std::cos(yaw) * std::sin(tilt) * desc.speed, std::sin(yaw) * std::sin(tilt) * desc.speed,
                     std::cos(tilt) * desc.speed);

    // ... turned from +z onto the description's direction, ...
    const VECTOR3 direction = NormalisedDirection(desc.direction);
    VECTOR3 axis(-direction.y, direction.x, 0.0f);
    const float axisLength = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    if (axisLength > 1e-6f) {
        axis /= axisLength;
        MATRIX turn;
        MatrixRotationAxis(&turn, &axis, std::acos(std::clamp(direction.z, -1.0f, 1.0f)));
        Vec3TransformNormal(&velocity, &velocity, &turn);
    } else if (direction.z < 0.0f) {
        // Straight down: no axis to turn about; a half-turn about x.
        velocity.y = -velocity.y;
        velocity.z = -velocity.z;
    }

    // ... and by the owner's orientation and scale.
    if (m_owner)
        Vec3TransformNormal(&velocity, &velocity, &m_owner->GetWorldMatrix());
    request.velocity = velocity;
    return request;
}
