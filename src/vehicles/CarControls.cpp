// What drives a car from outside the physics step (controls, brakes and the
// crash) and what the step shows and plays (lights, turning wheels, dust,
// the skid and the engine).
#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "scene/GameObject.h"
#include "scene/ParticlesManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "vehicles/Car.h"
#include "vehicles/CarSurroundings.h"

namespace
{
constexpr float kHalfPi = 1.5707964f;
// The car must move faster than this (squared) to raise dust.
constexpr float kDustSpeedSq = 80.0f;
// The nose is down past this pitch: the stop sound plays, the engine rises.
constexpr float kNoseDownPitch = 0.1f;
constexpr float kHighestEnginePitch = 40.0f;

inline float Random01() { return float(Rand()) / float(RAND_MAXIMUM); }

inline float DistanceSq(const VECTOR3& a, const VECTOR3& b)
{
    const VECTOR3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

void TurnAboutX(CPGameObject* object, float angle)
{
    if (!object)
        return;
    object->SetOrientation(QUATERNION(std::sin(0.5f * angle), 0.0f, 0.0f, std::cos(0.5f * angle)));
}
}

void CPCar::SetControls(float throttle, float steering)
{
    if (m_crashed && cam_speed == 3)
        return;
    if (!std::isfinite(throttle))
        throttle = 0.0f;
    if (!std::isfinite(steering))
        steering = 0.0f;
    if (throttle >= 0.0f) {
        m_drive = throttle * m_params.accelFront;
        ShowReverseLights(false);
    } else {
        m_drive = throttle * m_params.accelBack;
        // Braking while rolling forward keeps the reverse lights off.
        if (-GetForwardSpeed() > 0.0f)
            ShowReverseLights(true);
    }
    steering = std::clamp(steering, -kSteeringLimit, kSteeringLimit);
    if (m_isPlayer) {
        if (m_boostPitched)
            steering *= 0.2f;
        if (m_stopPitched)
            steering *= 2.0f;
    }
    m_steering = steering;
}

void CPCar::SetRearLights(bool on, bool handbrake)
{
    m_rearLights = on ? 1 : 0;
    m_handbrake = handbrake ? 1 : 0;
    ShowBrakeLights(on);
}

void CPCar::SetStopLights(bool on)
{
    m_stopLights = on ? 1 : 0;
    ShowBrakeLights(on);
}

void CPCar::OnCrash(bool crashed)
{
    if (crashed && !m_crashed) {
        m_crashTime = 0.0f;
        m_crashed = 1;
        if (cam_speed != 3)
            return;
        m_tumbleAngle = 0.0f;
        const float r = Random01();
        m_tumbleRate = (r + 0.1f) * (Rand() % 2 == 1 ? 1.0f : -1.0f);
        m_rollTarget = Rand() % 2 == 1 ? kHalfPi : -kHalfPi;
        if (m_lean != 0.0f)
            m_rollTarget = (m_lean > 0.0f ? 1.0f : -1.0f) * kHalfPi;
        if (m_isPlayer && !GetCarSurroundings().IsRaceEnded())
            if (CPScriptManager* scripts = GetScriptManager())
                scripts->PostToScript("game_interface", "show_message", "carcrashed!");
        m_slamSound.Play(true);
    } else if (!crashed && m_crashed) {
        m_crashed = 0;
        m_crashRoll = 0.0f;
        m_tumbleAngle = 0.0f;
        if (m_slamSound.IsPlaying())
            m_slamSound.Stop();
    }
}

void CPCar::UpdateWheels(int32_t ray, float dt, const VECTOR3& velocity)
{
    if (!ValidRay(ray))
        return;
    // Turning: the rear wheels lock while the brake is on; a wheel off the
    // ground spins with the drive.
    const float h = m_params.wheelRadius * 0.5f;
    if ((ray < 2 || !m_rearLights) && h > 0.0f) {
        if (m_wheelContact[ray])
            m_rollAngle[ray] += dt * m_rollSpeed[ray] / h;
        else
            m_rollAngle[ray] -= dt * m_drive;
    }

    // Dust and skid behind the car while it slides, or while the player's car
    // is off the road.
    bool dusty = false;
    if (ray >= 3 && m_wheelContact[ray] && velocity.x * velocity.x + velocity.y * velocity.y +
                                                   velocity.z * velocity.z > kDustSpeedSq &&
        dust != 0 && (m_slideState > 0.0f || (m_isPlayer && GetCarSurroundings().GetOffRoadDistance() > 0.0f))) {
        dusty = true;
        CPGameObject* axle = m_wheelMeshes[2];
        CPParticlesManager* particles = GetParticlesManager();
        if (axle && particles) {
            const MATRIX& world = axle->GetWorldMatrix();
            const VECTOR3 at(world._41, world._42, world._43 - 0.2f);
            const float size = 0.4f + 0.2f * Random01();
            if (g_PerFrameCount < kDustPerFrame) {
                const float k = m_isPlayer ? 1.0f : 2.0f;
                if ((Random01() + 1.0f) * 0.5f * k * size * size <= DistanceSq(m_lastDust[ray], at)) {
                    ParticleSpawnInfo request;
                    request.templateName = "pil_";
                    request.position = at;
                    request.velocity = VECTOR3(0.0f, 0.0f, 0.5f);
                    request.size = size;
                    request.growth = 0.15f;
                    request.lifetime = 1.0f;
                    request.fade = 1;
                    request.alignToMotion = 0;
                    particles->SpawnParticleSystem(request);
                    m_lastDust[ray] = at;
                    ++g_PerFrameCount;
                }
            }
        }
        if (m_vizgSound.Get() && !m_vizgSound.IsPlaying())
            m_vizgSound.Play(false);
    }
    if (!dusty && m_slideState < 0.2f && m_vizgSound.IsPlaying())
        m_vizgSound.Stop();

    // The wheel pairs turn with rays 0 and 2.
    if (ray == 0 || ray == 2) {
        CPGameObject** pair = &m_wheelMeshes[ray == 0 ? 0 : 2];
        TurnAboutX(pair[0], m_rollAngle[ray]);
        TurnAboutX(pair[1], m_rollAngle[ray]);
    }
}

void CPCar::UpdateSounds()
{
    if (m_lastSoundFrame == g_FrameCount)
        return;
    const IPCarSurroundings& surroundings = GetCarSurroundings();
    if (!surroundings.IsLevelStarted())
        return;

    const bool noseDown = m_pitch > kNoseDownPitch;
    if (noseDown) {
        if (m_stopSound.Get() && !m_stopSound.IsPlaying())
            m_stopSound.Play(false);
    } else if (m_stopSound.IsPlaying()) {
        m_stopSound.Stop();
    }
    if (m_mainSound.Get() && !m_mainSound.IsPlaying())
        m_mainSound.Play(true);

    // The engine's pitch follows the speed; a long frame does not overshoot.
    const float target = std::min(0.25f * m_speed + 0.5f, kHighestEnginePitch) * (noseDown ? 1.2f : 1.0f);
    const float rate = std::clamp(g_DeltaTime * 5.0f, 0.0f, 1.0f);
    m_enginePitch += (target - m_enginePitch) * rate;
    // A sound plays at most at the device's highest rate: there it stays
    // rather than keep its last pitch below.
    if (CNSound* engine = m_mainSound.Get()) {
        const uint32_t base = engine->GetBaseFrequency();
        const float highest = base > 0 ? float(DSBFREQUENCY_MAX) / float(base) : m_enginePitch;
        engine->SetFrequencyRatio(std::min(m_enginePitch, highest));
    }

    // Far cars place their sounds less often: every 0.02 s per unit away.
    VECTOR3 listener;
    const VECTOR3& position = m_owner->GetPosition();
    const float distance = surroundings.GetCameraTarget(listener) ? std::sqrt(DistanceSq(listener, position)) : 0.0f;
    if (0.02f * distance <= m_soundTimer) {
        if (CNAudio* audio = GetAudio()) {
            const VECTOR3 still;
            audio->SetSoundPosition(m_mainSound.Get(), position, still);
            for (CarSound* sound : {&m_vizgSound, &m_stopSound, &m_slamSound})
                if (sound->IsPlaying())
                    audio->SetSoundPosition(sound->Get(), position, still);
        }
        m_soundTimer = 0.0f;
    }
    m_lastSoundFrame = g_FrameCount;
}
