#include "vehicles/Weapons.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "physics/PhysicData.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "scene/Particle.h"
#include "scene/ParticlesManager.h"
#include "script/ScriptManager.h"
#include "vehicles/ParticipantEffects.h"
#include "vehicles/Player.h"
#include "vehicles/Shot.h"
#include "vehicles/ShotHits.h"
#include "vehicles/ShotManager.h"

using participant_effects::RandomFactor;

namespace
{

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// 1 / 17^2: the launcher's arc for its launch speed.
constexpr float kInverseRocketSpeedSquared = 1.0f / (CPWeaponSet::kRocketSpeed * CPWeaponSet::kRocketSpeed);
// A flame thrower this far behind with its burns starts its clock afresh.
constexpr int32_t kMostBurnsAtOnce = 16;
// Flame particles leave at this speed and spread this far either way.
constexpr float kFlameSpeed = 14.0f;
constexpr float kFlameSpread = 0.1f;
// A flame particle touches what lies this close to it.
constexpr float kFlameReach = 1.0f;
// The spread cones of the heavy machine gun and of a shotgun's pellets.
constexpr float kHeavyGunSpread = 0.1f;
constexpr float kPelletSpread = 0.4f;

struct WeaponClass
{
    const char* name;
    int32_t kind;
};
// First match in this order.
const WeaponClass kClasses[] = {
    {"lgun", 0},  {"ssrlauncher", 3}, {"plasma", 5},    {"lgun2x", 1},      {"hmgun", 2},       {"shotgun", 6},
    {"mgun", 0},  {"mgun2x", 0},      {"gauss", 7},     {"rlauncher", 4},   {"autoshotgun", 6}, {"firethrower", 8},
};

CPGameObject* Live(int32_t serial) { return serial ? ObjectRegistry::FindAs<CPGameObject>(serial) : nullptr; }

VECTOR3 WorldPosition(const CPGameObject& object)
{
    const MATRIX& m = object.GetWorldMatrix();
    return VECTOR3(m._41, m._42, m._43);
}

VECTOR3 WorldForward(const CPGameObject& object)
{
    const VECTOR3 minusY(0.0f, -1.0f, 0.0f);
    VECTOR3 out;
    Vec3TransformNormal(&out, &minusY, &object.GetWorldMatrix());
    return out;
}

bool HasBody(const CPGameObject* object)
{
    const auto* data = object ? dynamic_cast<const CPPhysicData*>(object->GetPhysicsData()) : nullptr;
    return data && data->GetRigidBody();
}

// The middle of what a shot can hit of the object: its part boxes, or its
// bounds when it has none.
float AimHeight(const CPGameObject& object)
{
    const CPAxisBox& parts = object.GetPickBox();
    return parts.min.z <= parts.max.z ? parts.centre.z : object.GetBoundsBox().centre.z;
}

// The unit direction turned by an angle drawn in [0, spread) about an axis
// across it drawn at random around it.
VECTOR3 Scatter(const VECTOR3& direction, float spread)
{
    const float angle = spread * RandomFactor();
    const float roll = kTwoPi * RandomFactor();
    VECTOR3 across;
    const VECTOR3 up = std::fabs(direction.z) < 0.9f ? VECTOR3(0.0f, 0.0f, 1.0f) : VECTOR3(1.0f, 0.0f, 0.0f);
    Vec3Cross(&across, &direction, &up);
    NormaliseShotDirection(across);
    VECTOR3 turned;
    Vec3Cross(&turned, &direction, &across);
    const VECTOR3 axis = across * std::cos(roll) + turned * std::sin(roll);
    VECTOR3 side;
    Vec3Cross(&side, &axis, &direction);
    return direction * std::cos(angle) + side * std::sin(angle);
}

// The object a flame or shot damages for that part: its participant, or the
// part's nearest ancestor with a script.
CPGameObject* DamageOwner(CPGameObject* object)
{
    CPGameObject* top = object;
    while (top && top->GetParent())
        top = top->GetParent();
    if (dynamic_cast<IPParticipant*>(top))
        return top;
    return object ? object->FindScriptOwner() : nullptr;
}

void ReportOnce(const std::string& name, const char* why)
{
    static std::unordered_set<std::string> reported;
    if (reported.insert(name).second)
        GetMessageLog()->Print(0, "Weapons: \"%s\" %s; nothing is mounted\n", name.c_str(), why);
}

} // namespace

int32_t WeaponKindOf(const std::string& name)
{
    for (const WeaponClass& c : kClasses)
        if (name == c.name)
            return c.kind;
    return CPWeaponSet::kNoWeapon;
}

const char* ShotNameOfWeaponKind(int32_t kind)
{
    static const char* const names[] = {"trasser11", "trasser11", "trasser12", "srocket1", "rocket1",
                                        "plazma",    "trasser13", "gauss1"};
    return kind >= 0 && kind < int32_t(std::size(names)) ? names[kind] : nullptr;
}

int32_t ShotsPerFiring(int32_t kind, const WeaponRecord& record) { return kind == 6 ? record.pellets : 1; }

CPWeaponSet::CPWeaponSet(CPPlayer& owner) : m_owner(owner) {}

CPGameObject* CPWeaponSet::GetWeapon() const { return Live(m_weaponSerial); }

CPGameObject* CPWeaponSet::GetFlare(int32_t index) const
{
    return index >= 0 && index < kFlareCount ? Live(m_flareSerials[size_t(index)]) : nullptr;
}

void CPWeaponSet::ShowFlare(int32_t index, bool visible) const
{
    if (CPGameObject* flare = GetFlare(index))
        flare->SetVisible(visible ? 1 : 0);
}

float CPWeaponSet::GetAmmunition(int32_t slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_ammunition[size_t(slot)] : 0.0f;
}

void CPWeaponSet::SetAmmunition(int32_t slot, float load)
{
    if (slot >= 0 && slot < kSlotCount && std::isfinite(load))
        m_ammunition[size_t(slot)] = load;
}

float CPWeaponSet::GetShotCost() const
{
    if (m_record.pellets <= 0 || m_record.shotsPerLoad <= 0 || !(m_record.fireRate > 0.0f) ||
        !std::isfinite(m_record.fireRate))
        return 0.0f;
    return float(m_record.pellets) / float(m_record.shotsPerLoad);
}

bool CPWeaponSet::CanPay(float load) const
{
    const float cost = GetShotCost();
    return cost > 0.0f && load + kAmmunitionSlack >= cost;
}

void CPWeaponSet::SetSlot(int32_t slot) { m_slot = slot >= 0 && slot < kSlotCount ? slot : -1; }

bool CPWeaponSet::StepSlot(int32_t step)
{
    const CPGameData* data = GetGameData();
    const int32_t before = m_slot;
    const CarSetup setup = data ? data->GetCommittedSetup() : CarSetup();
    const std::string* names[kSlotCount] = {&setup.weapon1, &setup.weapon2, &setup.weapon3};
    if (names[0]->empty() && names[1]->empty() && names[2]->empty()) {
        m_slot = -1;
        return m_slot != before;
    }
    int32_t slot = m_slot;
    for (int32_t tries = 0; tries < kSlotCount; ++tries) {
        slot += step < 0 ? -1 : 1;
        if (slot < 0)
            slot = kSlotCount - 1;
        else if (slot >= kSlotCount)
            slot = 0;
        if (!names[slot]->empty())
            break;
    }
    m_slot = slot;
    return m_slot != before;
}

void CPWeaponSet::SetFire(bool fire)
{
    const bool was = m_fire != 0;
    m_fire = fire && m_slot >= 0 && !m_blocked ? 1 : 0;
    if (m_fire && !was && m_kind == kFlameThrower)
        m_flameTimer = 0.0f;
}

void CPWeaponSet::SetWeapon(const std::string& childName)
{
    CPGameObject* weapon = m_owner.FindChild(childName);
    m_weaponSerial = weapon ? weapon->GetSerial() : 0;
}

void CPWeaponSet::CountDown(float seconds)
{
    if (!std::isfinite(seconds))
        return;
    m_cooldown = std::max(m_cooldown - seconds, -1.0f);
    if (m_flashLeft > 0.0f) {
        m_flashLeft -= seconds;
        if (m_flashLeft <= 0.0f) {
            m_flashLeft = 0.0f;
            ShowFlare(m_flareIndex, false);
        }
    }
}

void CPWeaponSet::Mount()
{
    if (m_owner.IsDead())
        return;
    if (CPGameObject* old = GetWeapon())
        old->SetVisible(0);
    m_weaponSerial = 0;
    m_flareSerials.fill(0);
    m_record = WeaponRecord();
    m_name.clear();
    m_kind = kNoWeapon;
    const CPGameData* data = GetGameData();
    if (m_slot >= 0 && m_slot < kSlotCount && data) {
        const CarSetup& setup = data->GetCommittedSetup();
        m_name = m_slot == 0 ? setup.weapon1 : m_slot == 1 ? setup.weapon2 : setup.weapon3;
        CPGameObject* weapon = m_name.empty() ? nullptr : m_owner.FindChild(m_name);
        const WeaponRecord* record = m_name.empty() ? nullptr : data->GetShop().weapons.Find(m_name);
        if (!m_name.empty() && !weapon)
            ReportOnce(m_name, "is no part of the car");
        else if (!m_name.empty() && !record)
            ReportOnce(m_name, "is not in the shop's weapons");
        if (weapon && record) {
            m_weaponSerial = weapon->GetSerial();
            weapon->SetVisible(1);
            m_record = *record;
            const std::string flare = "flare_" + m_name;
            const char* suffixes[kFlareCount] = {"", "_01", "_02", "_03"};
            for (int32_t i = 0; i < kFlareCount; ++i) {
                CPGameObject* f = m_owner.FindChild(flare + suffixes[i]);
                m_flareSerials[size_t(i)] = f ? f->GetSerial() : 0;
                if (f)
                    f->SetVisible(0);
            }
            m_flareIndex = 3;
            m_flashLeft = 0.0f;
            m_kind = WeaponKindOf(m_name);
            // A weapon is free to fire again once its load pays for a shot.
            m_blocked = CanPay(m_ammunition[size_t(m_slot)]) ? 0 : 1;
        }
    }
    FireAt(m_aimPoint, nullptr);
}

void CPWeaponSet::FireAt(const VECTOR3& aim, CPGameObject* target)
{
    if (m_owner.IsDead())
        return;
    m_aimPoint = aim;
    CPGameObject* weapon = GetWeapon();
    if (!weapon)
        return;
    const float dt = g_DeltaTime;
    if (m_kind == kFlameThrower)
        BurnVictims(dt);
    if (m_kind == 2 && m_fire) {
        m_barrelAngle += kBarrelSpin * dt;
        if (CPGameObject* barrels = weapon->FindChild("stvol")) {
            QUATERNION spin;
            const VECTOR3 axis(0.0f, 1.0f, 0.0f);
            QuaternionRotationAxis(&spin, &axis, m_barrelAngle);
            barrels->SetOrientation(spin);
        }
    }
    float elevation = 0.0f;
    const VECTOR3 direction = Aim(aim, target, elevation);

    if (m_blocked || !m_fire || !(m_cooldown < 0.0f))
        return;
    const float load = GetAmmunition(m_slot);
    const float cost = GetShotCost();
    if (m_slot >= 0 && CanPay(load)) {
        Fire(direction, elevation);
        m_cooldown = 1.0f / m_record.fireRate;
        m_ammunition[size_t(m_slot)] = load - cost;
    }
    // Blocked once the load cannot pay for another shot.
    if (m_slot < 0 || !(cost > 0.0f) || load - cost + kAmmunitionSlack < cost)
        m_blocked = 1;
    // Named once: a command name made for every shot would take new room.
    static const std::string menu = "gamemenu", update = "update_game_interface", none;
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript(menu, update, none);
}

VECTOR3 CPWeaponSet::Aim(const VECTOR3& aim, CPGameObject* target, float& elevation)
{
    CPGameObject* weapon = GetWeapon();
    m_owner.UpdateTransform();
    const MATRIX& world = m_owner.GetWorldMatrix();
    VECTOR3 base;
    Vec3TransformCoord(&base, &weapon->GetPosition(), &world);
    const VECTOR3 forward = WorldForward(m_owner);
    const bool bodied = HasBody(target);
    const VECTOR3 goal(aim.x, aim.y, bodied ? AimHeight(*target) : aim.z);
    VECTOR3 d = goal - base;

    // The turn about the car's up axis from its forward to the aim, counter-
    // clockwise positive as the rotations turn.
    VECTOR2 f(forward.x, forward.y), g(d.x, d.y);
    float yaw = 0.0f;
    const float horizontal = Vec2Length(&g);
    if (Vec2Length(&f) > 0.0f && horizontal > 0.0f) {
        Vec2Normalize(&f, &f);
        VECTOR2 unit;
        Vec2Normalize(&unit, &g);
        const float c = Vec2Dot(&f, &unit);
        const float s = f.x * unit.y - f.y * unit.x;
        yaw = ClampedAcos(c);
        if (s < 0.0f)
            yaw = -yaw;
    }
    QUATERNION orientation;
    const VECTOR3 up(0.0f, 0.0f, 1.0f);
    if (m_kind == 4) {
        // The high arc that lands a launch of 17 a second on the aim.
        const float reach = std::min(kGravity * horizontal * kInverseRocketSpeedSquared, 1.0f);
        elevation = kPi * 0.5f - std::asin(reach) * 0.5f;
        MATRIX pitch, turn, both;
        MatrixRotationX(&pitch, -elevation);
        MatrixRotationZ(&turn, yaw);
        MatrixMultiply(&both, &pitch, &turn);
        QuaternionRotationMatrix(&orientation, &both);
    } else {
        QuaternionRotationAxis(&orientation, &up, yaw);
    }
    weapon->SetOrientation(orientation);
    m_owner.UpdateTransform();
    weapon->UpdateTransform();
    if (!bodied)
        d.z = 0.0f;
    return d;
}

void CPWeaponSet::Fire(const VECTOR3& towards, float elevation)
{
    CPGameObject* weapon = GetWeapon();
    ShowFlare(m_flareIndex, false);
    m_flareIndex = (m_flareIndex + 1) % kFlareCount;
    ShowFlare(m_flareIndex, true);
    m_flashLeft = kFlashTime;
    CPGameObject* flare = GetFlare(m_flareIndex);
    const VECTOR3 from = WorldPosition(flare ? *flare : *weapon);
    VECTOR3 direction = towards;
    if (!NormaliseShotDirection(direction))
        direction = WorldForward(*weapon);
    const float damage = m_record.damage;
    CPShotManager* shots = GetShotManager();
    const char* shot = ShotNameOfWeaponKind(m_kind);
    auto fire = [&](const VECTOR3& at, const VECTOR3& along, CPGameObject* owner) {
        if (shots)
            shots->FireShot(shot, at, along, damage, owner);
    };
    switch (m_kind) {
    case 0:
    case 1:
        fire(from, direction, weapon);
        CPPlayer::SpawnShellCases(weapon);
        break;
    case 2:
        fire(from, Scatter(direction, kHeavyGunSpread), weapon);
        CPPlayer::SpawnShellCases(weapon);
        break;
    case 3:
        fire(from, direction, weapon);
        break;
    case 4: {
        // Launched along the arc: the aim's heading, raised by the elevation.
        VECTOR3 heading(towards.x, towards.y, 0.0f);
        if (!NormaliseShotDirection(heading))
            heading = VECTOR3(direction.x, direction.y, 0.0f);
        const float level = std::cos(elevation);
        fire(from, VECTOR3(heading.x * level, heading.y * level, std::sin(elevation)), weapon);
        break;
    }
    case 5: {
        // The bolt leaves the flare along the flare's own forward axis.
        CPGameObject* muzzle = flare ? flare : weapon;
        fire(WorldPosition(*muzzle), WorldForward(*muzzle), muzzle);
        break;
    }
    case 6:
        for (int32_t i = 0; i < ShotsPerFiring(m_kind, m_record); ++i) {
            fire(from, Scatter(direction, kPelletSpread), weapon);
            CPPlayer::SpawnShellCases(weapon);
        }
        break;
    case 7:
        fire(from, direction, weapon);
        break;
    case kFlameThrower:
        FireFlame(from, direction);
        break;
    default:
        break;
    }
}

void CPWeaponSet::FireFlame(const VECTOR3& from, const VECTOR3& direction)
{
    CPParticlesManager* particles = GetParticlesManager();
    if (!particles)
        return;
    const float yaw = (2.0f * RandomFactor() - 1.0f) * kFlameSpread;
    const float pitch = (2.0f * RandomFactor() - 1.0f) * kFlameSpread;
    const float roll = (2.0f * RandomFactor() - 1.0f) * kFlameSpread;
    MATRIX turn;
    MatrixRotationYawPitchRoll(&turn, yaw, pitch, roll);
    VECTOR3 along;
    Vec3TransformNormal(&along, &direction, &turn);
    ParticleSpawnInfo flame;
    flame.templateName = "firethrower";
    flame.position = from;
    flame.velocity = along * kFlameSpeed;
    flame.lifetime = 0.8f + 0.3f * RandomFactor();
    flame.owner.Set(&m_owner);
    flame.callback = &CPWeaponSet::FlameParticleHit;
    particles->SpawnParticleSystem(flame);
}

void CPWeaponSet::BurnVictims(float dt)
{
    m_flameTimer -= dt;
    if (!std::isfinite(m_flameTimer))
        m_flameTimer = 0.0f;
    for (int32_t burns = 0; m_flameTimer <= 0.0f && burns < kMostBurnsAtOnce; ++burns) {
        for (int32_t serial : m_victims) {
            CPGameObject* victim = Live(serial);
            if (!victim)
                continue;
            if (auto* participant = dynamic_cast<IPParticipant*>(victim))
                DamageParticipant(participant, m_record.damage);
            else
                victim->SendDamage(victim->GetPosition(), victim->GetPosition() - m_owner.GetPosition(),
                                   m_record.damage, &m_owner);
            victim->AttachFlame(1);
        }
        m_flameTimer += kFlameTick;
    }
    if (m_flameTimer <= 0.0f)
        m_flameTimer = kFlameTick;
    m_victims.clear();
}

void CPWeaponSet::AddVictim(CPGameObject* object)
{
    if (!object || object == &m_owner)
        return;
    const int32_t serial = object->GetSerial();
    if (std::find(m_victims.begin(), m_victims.end(), serial) == m_victims.end())
        m_victims.push_back(serial);
}

void CPWeaponSet::FlameParticleHit(IPMMObject* owner, Particle* particle)
{
    auto* player = dynamic_cast<CPPlayer*>(owner);
    if (!player || !particle)
        return;
    CPWeaponSet& set = player->GetWeapons();
    const size_t before = set.m_victims.size();
    bool dies = false;

    // What the particle's step went through.
    VECTOR3 step = particle->position - particle->previousPosition;
    const float length = Vec3Length(&step);
    ShotHit hit;
    if (NormaliseShotDirection(step) && TraceShot(particle->previousPosition, step, length, player, hit)) {
        set.AddVictim(hit.owner);
        dies = true;
    }
    // What lies near where it is.
    if (CPLevel* level = GetLevel()) {
        static std::vector<CPSmartPtr<CPGameObject>> nearby;
        nearby.clear();
        level->CollectRayHits(particle->position, kFlameReach, nearby);
        for (const CPSmartPtr<CPGameObject>& object : nearby)
            set.AddVictim(DamageOwner(object.Get()));
        nearby.clear();
    }
    if (dies || set.m_victims.size() != before)
        particle->age = kParticleKillAge;
}
