#include "vehicles/Player.h"

#include <algorithm>
#include <cmath>

#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "physics/engine/RigidBody.h"

CPPlayer::CPPlayer() : IPParticipant("PLAYER") {}

CPPlayer::~CPPlayer()
{
    // The car lets go of the chassis body while the body is still there.
    m_car.reset();
}

void CPPlayer::SetCar(std::unique_ptr<CPCar> car) { m_car = std::move(car); }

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

void CPPlayer::HoldThrottle(float amount)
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

void CPPlayer::ApplyImpulse(const VECTOR3& point, const VECTOR3& impulse)
{
    auto* data = dynamic_cast<CPPhysicData*>(GetPhysicsData());
    if (RigidBody* body = data ? data->GetRigidBody() : nullptr)
        body->ApplyImpulse(impulse, point);
}

void CPPlayer::Update(float)
{
    if (CPPhysics* physics = GetPhysics())
        physics->DriveCar(this, m_throttle, m_steering);
}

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
