#include "vehicles/Player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "script/ScriptManager.h"

CPPlayer::CPPlayer() : IPParticipant("PLAYER") {}

CPPlayer::~CPPlayer()
{
    // The car lets go of the chassis body while the body is still there.
    m_car.reset();
    m_shadow.reset();
}

std::string CPPlayer::MapScriptCarName(const std::string& scriptName)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"zil_130", "zil_130_"}, {"uaz_469", "uaz"}, {"gaz_z110", "gaz_3110_main"},
        {"audi_tt", "audi_tt"},  {"bmw_i745", "bmw"}, {"volk_t", "volswagen_toureg"},
    };
    for (const auto& [script, car] : kNames)
        if (scriptName == script)
            return car;
    return scriptName;
}

void CPPlayer::SetCar(std::unique_ptr<CPCar> car) { m_car = std::move(car); }

CPPhysicData* CPPlayer::GetPhysicData() const { return dynamic_cast<CPPhysicData*>(GetPhysicsData()); }

RigidBody* CPPlayer::GetChassisBody() const
{
    CPPhysicData* data = GetPhysicData();
    return data ? data->GetRigidBody() : nullptr;
}

// --- controls ---

void CPPlayer::SetControls(float throttle, float steering)
{
    if (m_locked)
        return;
    m_throttle = m_holdThrottle ? 0.0f : throttle;
    m_steering = steering;
}

void CPPlayer::SetLocked(bool locked)
{
    m_locked = locked ? 1 : 0;
    if (!m_car)
        return;
    if (locked)
        m_car->SetControls(0.0f, m_steering);
    m_car->SetLocked(locked);
}

void CPPlayer::HoldThrottle(float amount, float, float)
{
    m_holdThrottle = 1;
    if (!m_locked)
        m_throttle = 0.0f;
    if (amount > 0.0f) {
        m_nitroEffect = 1;
        m_nitroEffectTime = 0.0f;
    }
}

void CPPlayer::SetNitro(float amount)
{
    const float value = m_locked ? 0.0f : amount;
    if (!m_locked && amount > 0.0f) {
        m_nitroEffect = 1;
        m_nitroEffectTime = 0.0f;
    }
    if (m_car)
        m_car->SetBoost(m_car->GetBoostCapacity() == 0.0f ? 0.0f : value);
}

void CPPlayer::SetBrakeLights(bool on, bool handbrake)
{
    if (m_locked)
        return;
    if (m_brakeFlares) {
        for (const char* name : {"lflarerear", "rflarerear"})
            if (CPGameObject* flare = GetChildSlot(name))
                flare->SetVisible(on ? 1 : 0);
        return;
    }
    if (m_car)
        m_car->SetRearLights(on, handbrake);
}

void CPPlayer::SetStopLights(bool on)
{
    if (!m_locked && m_car)
        m_car->SetStopLights(on);
}

void CPPlayer::SetEngineVolume(float volume)
{
    if (CNSound* engine = m_car ? m_car->GetEngineSound() : nullptr)
        engine->SetVolume(volume);
}

static bool IsFinite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CPPlayer::ApplyImpulse(const VECTOR3& point, const VECTOR3& impulse)
{
    if (!IsFinite(point) || !IsFinite(impulse))
        return;
    if (RigidBody* body = GetChassisBody())
        body->ApplyImpulse(impulse, point);
}

void CPPlayer::FollowCentrePath(CPLine*) { m_followsCentrePath = 1; }

// --- damage ---

void CPPlayer::SetDamage(float damage)
{
    if (std::isfinite(damage))
        m_damage = damage;
}

void CPPlayer::AddDamage(float value)
{
    if (!std::isfinite(value) || m_wrecked)
        return;
    float hit = value;
    if (IsPlayer())
        if (const CPGameData* data = GetGameData()) {
            hit *= data->GetDamageCoefficient();
            if (const PartRecord* armour = data->GetShop().armor.Find(data->GetCommittedSetup().armor))
                hit *= 1.0f - std::clamp(armour->number2, 0.0f, 1.0f);
        }
    m_damage = std::clamp(m_damage + hit, 0.0f, kWreckDamage);
    if (m_damage >= kWreckDamage) {
        // A wreck drives no more: locked, its update runs the wreck alone.
        SetLocked(true);
        m_wrecked = 1;
    }
}

// --- helpers ---

void CPPlayer::Post(const std::string& script, const std::string& command, const std::string& params) const
{
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript(script, command, params);
}

bool CPPlayer::IsCameraTarget() const
{
    const CPLevel* level = GetLevel();
    return level && level->GetCameraTarget() == this;
}

// --- what others read ---

VECTOR3 CPPlayer::GetVelocity() const { return m_car ? m_car->GetVelocity() : VECTOR3(); }
float CPPlayer::GetCarSpeed() const { return m_car ? m_car->GetSpeed() : 0.0f; }
bool CPPlayer::IsCarCrashed() const { return m_car && m_car->IsCrashed(); }
float CPPlayer::GetTimeSinceCrash() const { return m_car ? m_car->GetCrashTime() : 0.0f; }
float CPPlayer::GetSteeringLean() const { return m_car ? m_car->GetSteerLean() : 0.0f; }
bool CPPlayer::IsBikeShown() const { return m_car && m_car->IsPrimaryBodyShown(); }

float CPPlayer::GetTilt() const
{
    MATRIX turn;
    MatrixRotationQuaternion(&turn, &GetOrientation());
    // The world z of the turned up axis, whatever the quaternion's length.
    const float length = std::sqrt(turn._31 * turn._31 + turn._32 * turn._32 + turn._33 * turn._33);
    const float c = length > 0.0f ? turn._33 / length : 1.0f;
    return std::acos(std::clamp(c, -1.0f, 1.0f));
}
