#include "vehicles/ShotKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "race/TextNumbers.h"
#include "scene/ParticlesManager.h"
#include "vehicles/ShotHits.h"
#include "vehicles/ShotManager.h"

namespace
{

constexpr float kTwoPi = 6.2831855f;

// A parameter as a number of 0 or more; anything else counts as 0.
float NonNegative(const std::vector<std::string>& params, size_t index)
{
    if (index >= params.size())
        return 0.0f;
    const float value = TextToFloat(params[index]);
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

std::string TextAt(const std::vector<std::string>& params, size_t index)
{
    return index < params.size() ? params[index] : std::string();
}

float RandomUnit() { return float(Rand()) / 32767.0f; }

// A direction drawn evenly over the sphere.
VECTOR3 RandomDirection()
{
    const float z = 2.0f * RandomUnit() - 1.0f;
    const float angle = kTwoPi * RandomUnit();
    const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return VECTOR3(ring * std::cos(angle), ring * std::sin(angle), z);
}

template <class Shot> CPShot* Make(const std::string& name) { return new Shot(name); }

} // namespace

size_t ShotKind::GetParamCount() const { return std::strlen(paramTypes); }

const std::vector<ShotKind>& GetShotKinds()
{
    static const std::vector<ShotKind> kinds = {
        {"bullet", "fffsss", &Make<CPBulletShot>},
        {"rocket", "fffsss", &Make<CPRocketShot>},
        {"burst", "siffs", &Make<CPBurstShot>},
    };
    return kinds;
}

const ShotKind* FindShotKind(const std::string& word)
{
    for (const ShotKind& kind : GetShotKinds())
        if (word == kind.word)
            return &kind;
    return nullptr;
}

// --- flying shots ---

void CPFlyingShot::SetParams(const std::vector<std::string>& params)
{
    CPShot::SetParams(params);
    m_speed = NonNegative(params, 0);
    m_range = NonNegative(params, 1);
    m_damage = NonNegative(params, 2);
    m_hitShot = TextAt(params, 3);
    LoadModel(TextAt(params, 4));
}

void CPFlyingShot::CopyFlightInto(CPFlyingShot& clone) const
{
    CopyShotInto(clone);
    clone.m_speed = m_speed;
    clone.m_range = m_range;
    clone.m_damage = m_damage;
    clone.m_hitShot = m_hitShot;
}

float CPFlyingShot::GetHitDamage() const { return GetValue() >= 0.0f ? GetValue() * m_damage : m_damage; }

void CPFlyingShot::Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner)
{
    CPShot::Launch(position, direction, value, owner);
    m_travelled = 0.0f;
    VECTOR3 d = direction;
    m_flying = NormaliseShotDirection(d) ? 1 : 0;
    m_falling = m_flying && FallsAt(d) ? 1 : 0;
    m_velocity = d * m_speed;
    UpdateTransform();
}

bool CPFlyingShot::Update()
{
    if (!m_flying)
        return false;
    const float dt = g_DeltaTime;
    if (!(dt > 0.0f))
        return true;
    if (m_falling)
        m_velocity.z -= kGravity * dt;
    VECTOR3 direction = m_velocity * dt;
    float step = Vec3Length(&direction);
    if (!NormaliseShotDirection(direction)) {
        // A shot without speed ends where it was launched.
        m_flying = 0;
        Finish(nullptr, -GetLaunchDirection());
        return false;
    }
    const float left = m_range - m_travelled;
    const bool last = step >= left;
    if (last)
        step = std::max(0.0f, left);

    ShotHit hit;
    if (TraceShot(GetPosition(), direction, step, GetShooter(), hit)) {
        m_flying = 0;
        SetPosition(hit.point);
        UpdateTransform();
        Finish(&hit, direction);
        return false;
    }
    SetPosition(GetPosition() + direction * step);
    if (m_falling) {
        QUATERNION orientation;
        if (ShotOrientation(direction, orientation))
            SetOrientation(orientation);
    }
    UpdateTransform();
    m_travelled += step;
    if (last) {
        m_flying = 0;
        Finish(nullptr, direction);
        return false;
    }
    return true;
}

// --- bullets ---

CPShot* CPBulletShot::Clone() const
{
    auto* clone = new CPBulletShot(GetName());
    CopyFlightInto(*clone);
    return clone;
}

void CPBulletShot::Finish(const ShotHit* hit, const VECTOR3& direction)
{
    if (!hit)
        return;
    DamageShotHit(*hit, direction, GetHitDamage(), GetShooter());
    if (CPShotManager* shots = GetShotManager())
        shots->FireShot(GetHitShotName(), hit->point, hit->normal, -1.0f, nullptr);
}

// --- rockets ---

CPShot* CPRocketShot::Clone() const
{
    auto* clone = new CPRocketShot(GetName());
    CopyFlightInto(*clone);
    return clone;
}

void CPRocketShot::Finish(const ShotHit* hit, const VECTOR3& direction)
{
    // The explosion carries the rocket's damage; the shooter stays out of it.
    CPShotManager* shots = GetShotManager();
    if (!shots)
        return;
    const VECTOR3 at = hit ? hit->point : GetPosition();
    const VECTOR3 facing = hit ? hit->normal : -direction;
    shots->FireShot(GetHitShotName(), at, facing, GetValue() >= 0.0f ? GetHitDamage() : -1.0f, GetShooter());
}

// --- bursts ---

CPShot* CPBurstShot::Clone() const
{
    auto* clone = new CPBurstShot(GetName());
    CopyShotInto(*clone);
    clone->m_particle = m_particle;
    clone->m_count = m_count;
    clone->m_radius = m_radius;
    clone->m_damage = m_damage;
    return clone;
}

void CPBurstShot::SetParams(const std::vector<std::string>& params)
{
    CPShot::SetParams(params);
    m_particle = ParticleSpawnInfo();
    m_particle.templateName = TextAt(params, 0);
    m_count = int32_t(std::min(NonNegative(params, 1), float(kMaxParticles)));
    m_radius = NonNegative(params, 2);
    m_damage = NonNegative(params, 3);
    // The particles fly out to about the radius and fade as they go.
    m_particle.size = std::max(0.1f, m_radius * 0.5f);
    m_particle.growth = m_radius * 0.5f;
    m_particle.fade = 1;
}

void CPBurstShot::Launch(const VECTOR3& position, const VECTOR3& direction, float value, CPGameObject* owner)
{
    CPShot::Launch(position, direction, value, owner);
    UpdateTransform();
    VECTOR3 push = direction;
    if (!NormaliseShotDirection(push))
        push = VECTOR3();
    CPParticlesManager* particles = GetParticlesManager();
    if (particles && !m_particle.templateName.empty()) {
        const float speed = std::max(0.5f, m_radius * 2.0f);
        m_particle.position = position;
        m_particle.acceleration = VECTOR3(0.0f, 0.0f, -speed);
        for (int32_t i = 0; i < m_count; ++i) {
            m_particle.velocity = RandomDirection() * speed + push * (speed * 0.5f);
            m_particle.lifetime = 0.4f + 0.4f * RandomUnit();
            particles->SpawnParticleSystem(m_particle);
        }
    }
    DamageAround(position, m_radius, value >= 0.0f ? value : m_damage, GetShooter());
}
