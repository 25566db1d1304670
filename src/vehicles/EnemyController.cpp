#include "vehicles/EnemyController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MMObject.h"
#include "core/Random.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "scene/AnimationRequest.h"
#include "scene/GameObject.h"
#include "scene/ParticlesManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "vehicles/Player.h"

namespace
{
// The spread of the heavy machine gun's and the shotgun's shots about the
// aim (each component of the unit aim moves by up to this much).
constexpr float kMachineGunSpread = 0.03f;
constexpr float kShotgunSpread = 0.08f;
// Shots leave from this far above the enemy's origin.
constexpr float kMuzzleHeight = 1.0f;
// The hit effect's and the gibs' particles: lifetime (s) and speed (m/s).
constexpr float kHitLifetime = 1.0f;
constexpr float kGibLifetime = 2.0f;
constexpr float kGibSpeed = 6.0f;
constexpr float kHitSpeed = 2.0f;

float Random01() { return float(Rand()) / float(RAND_MAXIMUM); }

VECTOR3 Unit(const VECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-6f ? v * (1.0f / length) : VECTOR3(0.0f, -1.0f, 0.0f);
}

// A direction picked evenly from those above the ground.
VECTOR3 RandomUpward()
{
    const VECTOR3 v(Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f, Random01());
    return Unit(v);
}
}

CPEnemyController::CPEnemyController(CPGameObject* object, const EnemyDescription& description, EnemyShotFirer fire)
    : m_object(object), m_objectSerial(object ? object->GetSerial() : 0), m_description(description),
      m_fire(std::move(fire)), m_health(description.health)
{
}

CPGameObject* CPEnemyController::Object() const
{
    return m_object && ObjectRegistry::Find(m_objectSerial) == m_object ? m_object : nullptr;
}

CPGameObject* CPEnemyController::Target() const
{
    if (m_target)
        return ObjectRegistry::Find(m_targetSerial) == m_target ? m_target : nullptr;
    const CPLevel* level = GetLevel();
    return level ? level->GetCameraTarget() : nullptr;
}

void CPEnemyController::SetTarget(CPGameObject* target)
{
    m_target = target;
    m_targetSerial = target ? target->GetSerial() : 0;
}

void CPEnemyController::SetAction(const std::string& name, bool loop, bool restart)
{
    m_loop = loop;
    if (name == m_action && !restart)
        return;
    m_action = name;
    if (CPGameObject* object = Object()) {
        AnimationRequest request;
        request.name = name;
        request.speed = 1.0f;
        object->StartAnimation(request, restart);
    }
}

void CPEnemyController::Think()
{
    if (m_action == "melee1" || m_action == "melee2") {
        const int32_t count = std::max<int32_t>(1, m_description.meleeCount);
        SetAction("melee" + std::to_string(1 + Rand() % count), false, true);
    } else if (m_action == "fire") {
        if (m_firing == 1)
            SetAction("fire", true, true);
    } else if (m_action == "fire_in") {
        SetAction("fire", true, true);
        m_firing = 1;
    } else if (m_action == "fire_out") {
        m_firing = 0;
        SetAction(m_description.idleAction, true, false);
    } else if (m_action == "death1" || m_action == "death2") {
        if (CPGameObject* object = Object())
            object->SetPickable(0);
    }
}

void CPEnemyController::Attack()
{
    CPGameObject* object = Object();
    if (!object || m_dead)
        return;
    if (m_action == "melee1") {
        if (m_description.kind != "explosion") {
            Strike(m_description.melee[0], "hit1");
            return;
        }
        // It blows itself up.
        Shoot("rocket_exp2", VECTOR3(0.0f, 0.0f, -1.0f), 0.0f);
        if (!m_explosionReported && !m_deathReported)
            ReportDeath(object->GetPosition());
        m_explosionReported = 1;
    } else if (m_action == "melee2") {
        Strike(m_description.melee[1], "hit2");
    } else if (m_action == "fire") {
        Fire();
    }
}

void CPEnemyController::Strike(const EnemyDescription::Melee& melee, const char* sound)
{
    CPGameObject* object = Object();
    CPGameObject* target = Target();
    if (!object || !target)
        return;
    const VECTOR3 between = target->GetPosition() - object->GetPosition();
    if (Vec3Length(&between) > melee.reach)
        return;
    if (CNAudio* audio = GetAudio())
        if (CPSmartPtr<CNSound> hit = audio->GetSound(sound))
            hit->Play(0, 0);
    const VECTOR3 direction = Unit(between);
    if (auto* participant = dynamic_cast<CPPlayer*>(target))
        participant->ApplyImpulse(target->GetPosition(), direction * melee.force);
    target->SendDamage(target->GetPosition(), direction, melee.damage, object);
}

void CPEnemyController::Fire()
{
    CPGameObject* object = Object();
    CPGameObject* target = Target();
    if (!object || !target)
        return;
    const VECTOR3 aim = Unit(target->GetPosition() - object->GetPosition() - VECTOR3(0.0f, 0.0f, kMuzzleHeight));
    const std::string& kind = m_description.kind;
    if (kind == "hmgun") {
        Shoot("trasser22", aim, kMachineGunSpread);
    } else if (kind == "rocket") {
        if (++m_shotCounter >= kRocketSalvo) {
            Shoot(Rand() % 2 ? "srocket2" : "plazma_shot2", aim, 0.0f);
            m_shotCounter = 0;
        } else {
            Shoot("plazma_shot2", aim, 0.0f);
        }
    } else if (kind == "plasma") {
        Shoot("plazma_shot2", aim, 0.0f);
    } else if (kind == "mgun" || kind == "lgun") {
        Shoot("trasser21", aim, 0.0f);
    } else if (kind == "shotgun") {
        for (int32_t i = 0; i < kShotgunPellets; ++i)
            Shoot("trasser23", aim, kShotgunSpread);
    }
}

void CPEnemyController::Shoot(const char* prototype, const VECTOR3& aim, float spread)
{
    CPGameObject* object = Object();
    if (!object || !m_fire)
        return;
    VECTOR3 direction = aim;
    if (spread > 0.0f)
        direction = Unit(aim + VECTOR3(Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f) *
                                   spread);
    m_fire(prototype, object->GetPosition() + VECTOR3(0.0f, 0.0f, kMuzzleHeight), direction, object);
}

void CPEnemyController::Burst(const std::string& effect, const VECTOR3& at, const VECTOR3& velocity) const
{
    CPParticlesManager* particles = GetParticlesManager();
    if (!particles)
        return;
    ParticleSpawnInfo request;
    request.templateName = effect;
    request.position = at;
    request.velocity = velocity;
    request.lifetime = effect == m_description.hitEffect ? kHitLifetime : kGibLifetime;
    request.fade = 1;
    particles->SpawnParticleSystem(request);
}

void CPEnemyController::ReportDeath(const VECTOR3& at) const
{
    char text[96];
    std::snprintf(text, sizeof text, "%.2f,%.2f,%.2f", double(at.x), double(at.y), double(at.z));
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToSubscribers("level", "enemy_death", text);
}

void CPEnemyController::OnDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject*,
                                 uint8_t)
{
    if (m_dead || !std::isfinite(amount))
        return;
    m_health -= amount;
    Burst(m_description.hitEffect, position, Unit(direction) * -kHitSpeed);
    if (m_health > 0.0f)
        return;

    // Dead: the reward, the gibs of a creature, the level's message once,
    // and a death of the two at random.
    if (CPGameData* gameData = GetGameData())
        gameData->SetMoney(gameData->GetMoney() + float(m_description.reward));
    CPGameObject* object = Object();
    const VECTOR3 at = object ? object->GetPosition() : position;
    if (m_description.hitEffect == "blood1") {
        if (object)
            object->SetVisible(0);
        const int32_t gibs = kFewestGibs + Rand() % (kMostGibs - kFewestGibs + 1);
        for (int32_t i = 0; i < gibs; ++i)
            Burst(Rand() % 2 ? "gib1" : "gib2", at, RandomUpward() * kGibSpeed);
    }
    if (!m_deathReported && !m_explosionReported)
        ReportDeath(at);
    m_deathReported = 1;
    m_dead = 1;
    SetAction(Rand() % 2 ? "death1" : "death2", false, true);
}
