// The participant's step, in its order: nitro period, wreck, defeat (the
// wreck's update ends there), track arrows and drift, respawn test, crash
// debris, timers, gloom, brake flares, engine temperature, the controls to
// the car, pick-ups, the end of a timed hold.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "physics/Physics.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Spline.h"
#include "render/Render.h"
#include "vehicles/ParticipantEffects.h"
#include "vehicles/Player.h"

using participant_effects::Emit;
using participant_effects::RandomFactor;

namespace
{
// The nitro period lasts this long less the level number.
constexpr float kNitroPeriodBase = 12.0f;
constexpr float kSmokeInterval = 0.5f;
// "defeat" follows the defeat message this late (and not after the end).
constexpr float kDefeatDelay = 3.0f;
constexpr float kDefeatLatest = 20.0f;
constexpr float kDefeatPosted = 666.0f;
// The arrows look this many pieces ahead and point where the road turns
// by more than this.
constexpr int32_t kArrowLookAhead = 4;
constexpr float kArrowAngle = 0.5235988f;
constexpr float kShortestDrift = 0.5f;
constexpr float kBrakeFlarePeriod = 4.0f;
constexpr float kBrakeFlareSlowest = 10.0f;

CPPlayer* AsPlayer(IPParticipant* participant) { return dynamic_cast<CPPlayer*>(participant); }
}

void CPPlayer::Update(float dt)
{
    StepNitro(dt);
    StepWreck(dt);
    StepDefeat(dt);
    if (m_wrecked)
        return;
    if (m_followsCentrePath)
        StepArrowsAndDrift();
    if (!m_locked)
        m_unlockedTime += dt;
    Spawn(false);
    StepCrashDebris();
    if (m_timeBonus > 0.0f)
        m_timeBonus -= dt;
    if (m_respawnCooldown > 0.0f)
        m_respawnCooldown -= dt;
    m_weapons.CountDown(dt);
    StepGloomStart(dt);
    StepGloom(dt);
    StepBrakeFlares(dt);
    StepEngineTemperature(dt);
    if (CPPhysics* physics = GetPhysics())
        physics->DriveCar(this, m_throttle, m_steering);
    HandlePickups();
    StepTimedHold(dt);
}

void CPPlayer::StepNitro(float dt)
{
    if (!m_nitroEffect)
        return;
    const CPLevel* level = GetLevel();
    m_nitroEffectTime += dt;
    if (m_nitroEffectTime > kNitroPeriodBase - float(level ? level->GetLevelNumber() : 0))
        m_nitroEffect = 0;
}

void CPPlayer::StepWreck(float dt)
{
    if (m_damage < kWreckDamage || !m_locked)
        return;
    if (m_car)
        m_car->SetRearLights(true, true);
    for (const char* name : {"lflarerear", "rflarerear"})
        if (CPGameObject* flare = GetChildSlot(name))
            flare->SetVisible(0);
    SetVisible(1);
    if (!IsTraffic()) {
        m_smokeTime += dt;
        if (m_smokeTime >= kSmokeInterval) {
            const float vx = 1.7f * RandomFactor();
            const float vy = 1.7f * RandomFactor();
            const float vz = 3.0f + 0.4f * RandomFactor();
            Emit("smoke3car", GetPosition(), VECTOR3(vx, vy, vz), VECTOR3(0.0f, 0.0f, -1.0f), 1000.0f, 1.0f, 2.5f,
                 true);
            m_smokeTime = 0.0f;
        }
    }
    m_wrecked = 1;
}

void CPPlayer::StepDefeat(float dt)
{
    if (m_damage < kWreckDamage || !IsPlayer())
        return;
    if (!m_defeatShown) {
        Post("game_interface", "show_message", "proigrish!");
        Post("jeep", "game_over");
        m_defeatShown = 1;
    }
    m_defeatTime += dt;
    if (m_defeatTime >= kDefeatDelay && m_defeatTime <= kDefeatLatest) {
        Post("main", "defeat");
        m_defeatTime = kDefeatPosted;
    }
}

void CPPlayer::StepArrowsAndDrift()
{
    CPLevel* level = GetLevel();
    CPSpline* path = level ? level->GetCentrePath() : nullptr;
    CPLine* ahead = level ? level->GetPathHint(0) : nullptr;
    int32_t arrow = 0;
    if (path && ahead && path->IndexOf(ahead) >= 0) {
        const float t = level->GetTrackDirection();
        ahead = path->Step(ahead, level->IsReversed() ? -kArrowLookAhead : kArrowLookAhead);
        const float s = ahead->angle;
        const VECTOR3 a(std::cos(t), std::sin(t), 0.0f), b(std::cos(s), std::sin(s), 0.0f);
        const float angle = std::acos(std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f));
        if (std::fabs(angle) > kArrowAngle)
            arrow = a.x * b.y - b.x * a.y > 0.0f ? 1 : -1;
    }

    const bool drifting = m_car && m_car->GetSlideState() > 0.0f && m_car->GetSteering() != 0.0f;
    if (drifting) {
        m_driftTime += g_DeltaTime;
    } else {
        if (m_driftTime > kShortestDrift) {
            CPGameData* data = GetGameData();
            const std::string label = data ? data->GetString("drift_time") : std::string();
            char text[512];
            std::snprintf(text, sizeof text, "time,%s,%f", label.c_str(), double(int(m_driftTime * 10.0f)) * 0.1);
            Post("game_interface", "bonus_points2", text);
        }
        m_driftTime = 0.0f;
    }

    Post("game_interface", "update_arrows", std::to_string(arrow));
}

void CPPlayer::StepCrashDebris()
{
    if (!m_car || !m_car->IsCrashed())
        return;
    const float f = cam_speed == 3 ? 2.0f : 1.0f;
    const VECTOR3 v = m_car->GetVelocity();
    const float square = v.x * v.x + v.y * v.y + v.z * v.z;
    const float speed = square < 0.000001f ? 0.0f : std::sqrt(square);
    const float dx = 2.0f * RandomFactor() - 1.0f;
    const float dy = 2.0f * RandomFactor() - 1.0f;
    SpawnDebris(GetPosition() + VECTOR3(dx, dy, 0.0f), VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(v.x, v.y, std::fabs(v.z)),
                int32_t(speed * f * 0.1f));
}

void CPPlayer::StepGloomStart(float dt)
{
    if (!m_gloomStartActive)
        return;
    m_gloomStartTime += dt;
    if (m_gloomStartTime < kGloomPeriod)
        return;
    m_gloomStartActive = 0;
    if (CPRender* render = GetRender())
        render->SetMotionBlur(0, 0.0f);
    if (CPLevel* level = GetLevel())
        level->StartOpponents();
}

void CPPlayer::StepGloom(float dt)
{
    if (!m_inGloom)
        return;
    const CPLevel* level = GetLevel();
    const CPPlayer* target = level ? AsPlayer(level->GetCameraTarget()) : nullptr;
    if (target && target->IsInGloom()) {
        SetVisible(1);
        if (psystems > 0 && !(target == this && level->GetCameraSet() != 0))
            EmitGloomSparks();
    } else {
        SetVisible(0);
    }
    m_gloomTime += dt;
    if (m_gloomTime >= kGloomPeriod) {
        m_inGloom = 0;
        if (!IsPlayer())
            SetVisible(1);
    }
}

void CPPlayer::EmitGloomSparks()
{
    // The corners of the oriented box by the signs of the box's own axes
    // (the car's forward is its -y): 0-3 the lower face from (-x, -y)
    // counter-clockwise, 4-7 the upper one.
    const CPBoundingBox& box = GetObjectBox();
    const auto corner = [&box](int sx, int sy, int sz) {
        static const int kFace[2][2] = {{0, 3}, {1, 2}}; // [x+][y+]
        return box.GetCorner(kFace[sx > 0][sy > 0] + (sz > 0 ? 4 : 0));
    };
    const int count = int(60.0f / (25.0f / float(psystems)));
    for (int i = 0; i < count; ++i) {
        const float r1 = RandomFactor();
        const VECTOR3 p1 = corner(1, 1, 1) + (corner(1, 1, -1) - corner(1, 1, 1)) * r1;
        const float r2 = RandomFactor();
        const VECTOR3 p2 = corner(-1, 1, 1) + (corner(-1, 1, -1) - corner(-1, 1, 1)) * r2;
        const float r3 = RandomFactor();
        const float r4 = RandomFactor();
        const VECTOR3 at = p1 + (p2 - p1) * r3 + (corner(-1, -1, -1) - corner(-1, 1, -1)) * (0.5f * r4);
        const float lifetime = 0.1f + 0.5f * RandomFactor();
        Emit("iskra3blue", at, VECTOR3(), VECTOR3(), 0.2f, 0.5f, lifetime, true);
    }
}

// A model without the left flare counts as one whose flares are hidden:
// the brake lights then go off with the flares.
static bool AreFlaresHidden(const CPGameObject* left) { return !left || !left->IsVisible(); }

void CPPlayer::ShowBrakeFlares()
{
    CPGameObject* left = GetChildSlot("lflarerear");
    CPGameObject* right = GetChildSlot("rflarerear");
    if (m_car)
        m_car->SetRearLights(true, true);
    if (AreFlaresHidden(left))
        for (CPGameObject* flare : {left, right})
            if (flare)
                flare->SetVisible(0);
}

void CPPlayer::StepBrakeFlares(float dt)
{
    if (!m_brakeFlares)
        return;
    ShowBrakeFlares();
    m_brakeFlareTime += dt;
    if (m_brakeFlareTime >= kBrakeFlarePeriod || GetCarSpeed() < kBrakeFlareSlowest) {
        m_brakeFlares = 0;
        if (AreFlaresHidden(GetChildSlot("lflarerear")) && m_car)
            m_car->SetRearLights(false, true);
    }
}

void CPPlayer::StepEngineTemperature(float dt)
{
    const float before = m_engineTemperature;
    float t = before;
    if (m_throttle != 0.0f)
        t = std::min(t + dt * m_engineRecord.heatingRate, 1.0f);
    else
        t = std::max(t - dt * m_engineRecord.coolingRate, 0.0f);
    m_engineTemperature = t;
    // The warning is the player's engine's: the display shows no other.
    if (!IsPlayer())
        return;
    if (before < kEngineWarning && t >= kEngineWarning)
        Post("gamemenu", "engine_temp", "1");
    else if (before >= kEngineWarning && t < kEngineWarning)
        Post("gamemenu", "engine_temp", "0");
}

void CPPlayer::StepTimedHold(float dt)
{
    if (!m_timedHold)
        return;
    m_timedHoldTime += dt;
    if (m_timedHoldTime <= kTimedHoldEnd)
        return;
    SetLocked(false);
    m_holdThrottle = 0;
    m_timedHoldTime = 0.0f;
    m_timedHold = 0;
    if (m_car) {
        m_car->SetRearLights(true, true);
        m_car->SetRearLights(false, true);
    }
}
