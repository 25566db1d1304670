// Respawn, drawing, the shadow decal, the respawn fade and the particle
// bursts of crashes and weapon fire.
#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "core/Settings.h"
#include "physics/PhysicData.h"
#include "physics/ShadowDecal.h"
#include "physics/engine/RigidBody.h"
#include "race/Camera.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Spline.h"
#include "render/Camera.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObject.h"
#include "scene/RenderObjectManager.h"
#include "vehicles/ParticipantEffects.h"
#include "vehicles/Player.h"

using participant_effects::Emit;
using participant_effects::RandomFactor;

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kDegree = 0.017453292f;

// The respawn searches the centre path this far, then turns the car on the
// piece it lands on from this near.
constexpr float kSearchRadius = 40.0f;
constexpr float kHeadingRadius = 20.0f;
// Respawned cars drop from this high onto the candidate.
constexpr float kDropHeight = 3.0f;
// A candidate this close to another car's box is taken.
constexpr float kKeepClear = 5.0f;
constexpr float kCooldown = 1.0f;
// A car that moved less than this (squared) over two seconds unlocked is
// stuck.
constexpr float kStuckDistanceSquared = 1.0f;
constexpr float kStuckCheckInterval = 2.0f;
constexpr float kRespawnTimerFloor = 0.2f;

// The shadow within this distance (squared) of the eye.
constexpr float kShadowDistanceSquared = 10000.0f;
constexpr int32_t kShadowPassKey = 120;

// The fade darkens within 0.1 s and brightens within 0.4 s.
constexpr float kFadeOutTime = 0.1f;
constexpr float kFadeInTime = 0.4f;

float DistanceSquared(const VECTOR3& a, const VECTOR3& b)
{
    const VECTOR3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Boxes given by centre and half-size overlap on every axis.
bool Overlap(const VECTOR3& centre, const VECTOR3& half, const CPAxisBox& other)
{
    return std::fabs(centre.x - other.centre.x) <= half.x + other.half.x &&
           std::fabs(centre.y - other.centre.y) <= half.y + other.half.y &&
           std::fabs(centre.z - other.centre.z) <= half.z + other.half.z;
}

QUATERNION TurnAboutZ(float angle)
{
    QUATERNION q;
    const VECTOR3 up(0.0f, 0.0f, 1.0f);
    QuaternionRotationAxis(&q, &up, angle);
    return q;
}
}

void participant_effects::Emit(const char* templateName, const VECTOR3& position, const VECTOR3& velocity,
                               const VECTOR3& acceleration, float size, float growth, float lifetime, bool fade)
{
    CPParticlesManager* particles = GetParticlesManager();
    if (!particles)
        return;
    ParticleSpawnInfo request;
    request.templateName = templateName;
    request.position = position;
    request.velocity = velocity;
    request.acceleration = acceleration;
    request.size = size;
    request.growth = growth;
    request.lifetime = lifetime;
    request.fade = fade ? 1 : 0;
    request.alignToMotion = 0;
    particles->SpawnParticleSystem(request);
}

// --- respawn ---

void CPPlayer::Spawn(bool force)
{
    const VECTOR3 v = GetVelocity();
    const bool falling = v.z * v.z > 1.5f * (v.x * v.x + v.y * v.y) && v.z < -5.0f;
    const bool tipped = IsTipped();
    const CPLevel* level = GetLevel();

    // A crash ends by itself after a while; at the hardest level the car
    // is put back then.
    const float crashLimit = (m_followsCentrePath ? 0.4f + 0.05f * float(level ? level->GetLevelNumber() : 0) : 1.5f) *
                             (cam_speed == 3 ? 5.0f : 3.0f);
    if (m_car && m_car->IsCrashed() && m_car->GetCrashTime() >= crashLimit) {
        m_car->OnCrash(false);
        if (cam_speed == 3)
            force = true;
    }

    // Opponents that hardly moved while free to drive are stuck.
    bool stuck = false;
    if (m_unlockedTime > kStuckCheckInterval) {
        stuck = DistanceSquared(m_lastCheckPosition, GetPosition()) < kStuckDistanceSquared && !m_followsCentrePath &&
                level && level->GetRespawnTimer() > kRespawnTimerFloor;
        m_lastCheckPosition = GetPosition();
        m_unlockedTime = 0.0f;
    }

    if (m_locked || m_respawnCooldown > 0.0f)
        return;
    // A car without a body (taken out of the race) has nothing to put back
    // on the road: it stands where it left.
    const CPPhysicData* data = GetPhysicData();
    if (!data || !data->HasBody())
        return;
    const bool offRoad = data && data->HasBody() && !data->HasGathered();
    if (offRoad || force || falling || stuck || tipped)
        Respawn();
}

bool CPPlayer::IsClearAt(const VECTOR3& candidate) const
{
    // Our box as it would stand on the candidate.
    const CPAxisBox& own = GetBoundsBox();
    const VECTOR3 centre = candidate + (own.centre - GetPosition());
    const auto clear = [&](const IPParticipant* other) {
        const CPAxisBox& box = other->GetBoundsBox();
        return !Overlap(centre, own.half, box) && !box.IntersectsSphere(candidate, kKeepClear);
    };
    const CPLevel* level = GetLevel();
    for (const IPParticipant* other : level->GetParticipants())
        if (other != this && !clear(other))
            return false;
    const IPParticipant* target = level->GetCameraTarget();
    return !target || target == this || clear(target);
}

void CPPlayer::Respawn()
{
    CPLevel* level = GetLevel();
    CPSpline* path = level ? level->GetCentrePath() : nullptr;
    if (!path || path->GetPieceCount() == 0)
        return;
    level->SetRespawnTimer(0.0f);
    m_respawnCooldown = kCooldown;
    const bool target = level->GetCameraTarget() == this;
    if (target) {
        m_fadeTime = 0.0f;
        m_fadeOut = 1;
        m_fadeIn = 0;
    }

    // The pieces' angles point against the ring's order, which is the
    // driving direction; a reversed race drives the other way.
    CPLine* hint = m_followsCentrePath ? level->GetPathHint(0) : path->GetFirstLine();
    const float drive = level->IsReversed() ? 0.0f : -kPi;
    float radius = kSearchRadius;
    float heading = path->FindNearestSegment(GetPosition(), radius, 0, hint) + drive;
    if (!hint)
        return;
    // The chase camera turns with the car at once, without easing.
    CPCamera* camera = target ? level->GetCamera() : nullptr;
    const auto turnCamera = [camera](float yaw) {
        if (!camera)
            return;
        camera->SetYaw(yaw);
        camera->SetSnapFlag();
    };
    turnCamera(heading);

    if (RigidBody* body = GetChassisBody()) {
        body->SetForceAtPoint(VECTOR3(), GetPosition());
        body->SetTorque(VECTOR3());
        body->SetAngularMomentum(VECTOR3());
        body->SetLinearVelocity(VECTOR3());
    }

    // The piece's start, centre and end in turn; the first clear of the
    // other cars wins, else the end.
    const VECTOR3 candidates[3] = {hint->start, hint->centre, hint->end};
    VECTOR3 chosen = candidates[2];
    for (const VECTOR3& candidate : candidates)
        if (IsClearAt(candidate)) {
            chosen = candidate;
            break;
        }
    // Moves the linked objects and the body with it.
    SetPosition(chosen + VECTOR3(0.0f, 0.0f, kDropHeight));

    radius = kHeadingRadius;
    heading = path->FindNearestSegment(GetPosition(), radius, 0, hint) + drive;
    turnCamera(heading);
    // The car faces its -y: a turn of heading + pi/2 points it along the road.
    SetOrientation(TurnAboutZ(heading + kHalfPi));
    UpdateTransform();
    if (RigidBody* body = GetChassisBody())
        body->Wake();
}

// --- drawing ---

bool CPPlayer::IsInView(const CPPerspectiveCamera* view) const
{
    // Its bounds hold its loose box's and hold its object box's world bounds:
    // a loose box out of view or an object box in view answers without them.
    CPAxisBox loose;
    if (GetLooseBoundsBox(loose)) {
        if (!IsBoxInFrustum(view, loose.min, loose.max))
            return false;
        if (IsBoxInFrustum(view, GetObjectBox().GetWorldMin(), GetObjectBox().GetWorldMax()))
            return true;
    }
    const CPAxisBox& box = GetBoundsBox();
    return IsBoxInFrustum(view, box.min, box.max);
}

void CPPlayer::Render(const CPPerspectiveCamera* mainView)
{
    CPRender* render = GetRender();
    CPRenderBlock* block = render ? render->GetRootBlock() : nullptr;
    if (block && IsInView(mainView)) {
        block->SubmitRenderTree(this);
        if (m_shadow && (!mainView || DistanceSquared(mainView->GetEye(), GetPosition()) < kShadowDistanceSquared)) {
            BuildProjectedQuad(m_shadow.get(), GetWorldMatrix(), GetPhysicData());
            block->SubmitRenderTree(m_shadow.get());
        }
    }
    if (IsCameraTarget())
        RunFade();
}

void CPPlayer::RunFade()
{
    CPRender* render = GetRender();
    const auto fadeTo = [render](float level) {
        if (render)
            render->SetFadeLevel(level);
    };
    if (m_fadeIn) {
        m_fadeTime += g_DeltaTime;
        float level = m_fadeTime / kFadeInTime;
        if (m_fadeTime >= kFadeInTime) {
            m_fadeIn = 0;
            m_fadeOut = 0;
            level = 1.0f;
        }
        fadeTo(level);
    }
    if (m_fadeOut) {
        m_fadeTime += g_DeltaTime;
        float level = (kFadeOutTime - m_fadeTime) / kFadeOutTime;
        if (m_fadeTime >= kFadeOutTime) {
            m_fadeOut = 0;
            m_fadeIn = 1;
            level = 0.0f;
            m_fadeTime = 0.0f;
        }
        fadeTo(level);
    }
}

void CPPlayer::CreateShadow()
{
    m_nitroEffectTime = 0.0f;
    m_nitroEffect = 0;
    m_wrecked = 0;
    m_deathReported = 0;

    // The player's engine is the one its set-up holds; the others (and a
    // player without a known engine) heat and cool at the standard rates.
    EngineRecord engine;
    engine.heatingRate = kStandardHeatingRate;
    engine.coolingRate = kStandardCoolingRate;
    if (m_car && m_car->IsPlayer())
        if (const CPGameData* data = GetGameData())
            if (const EngineRecord* record = data->GetShop().engines.Find(data->GetCommittedSetup().engine))
                engine = *record;
    m_engineRecord = engine;

    m_shadow.reset();
    const std::string texture = m_car ? m_car->GetParams().shadowName : std::string();
    CPRenderObjectManager* library = GetRenderObjectManager();
    if (texture.empty() || !library)
        return;
    m_shadow.reset(library->LoadRenderObject("shadow.rdf", kShadowPassKey));
    if (!m_shadow)
        return;
    if (auto* node = dynamic_cast<CPRenderObject*>(m_shadow->GetRenderNode()))
        if (CPMaterialManager* materials = GetMaterialManager())
            node->SetMaterial(materials->GetMaterial(kShadowPassKey, "shadow.fx", {texture}));
    m_shadow->SetPhysicsData(nullptr);
    m_shadow->SetVisible(1);
    m_shadow->ClearScript();
    m_shadow->SetStatic(1);
}

// --- particle bursts ---

void CPPlayer::SpawnDebris(const VECTOR3& position, const VECTOR3&, const VECTOR3& velocity, int32_t count)
{
    const int32_t n = std::min(count, kDebrisPerFrame - g_PerFrameCount);
    for (int32_t i = 0; i < n; ++i) {
        ++g_PerFrameCount;
        const float a = float(Rand() % 360) * kDegree;
        const float b = float(Rand() % 360) * kDegree;
        const VECTOR3 d(std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b));
        const float spread = 0.5f + 5.5f * RandomFactor();
        const float drag = RandomFactor();
        const float size = 0.05f + 0.1f * RandomFactor();
        Emit("derbis", position, velocity + d * spread,
             VECTOR3(drag * velocity.x, drag * velocity.y, drag * velocity.z - 9.8f), size, 0.0f, 1.0f, false);
        if (i % 2 == 1) {
            const float dustSpread = 0.5f + 10.5f * RandomFactor();
            const float dustSize = 1.0f + 0.4f * RandomFactor();
            Emit("pil_", position, velocity + d * dustSpread, VECTOR3(), dustSize, 0.5f, 1.0f, true);
        }
    }
}

void CPPlayer::SpawnShellCases(const CPGameObject* object)
{
    if (!object)
        return;
    const MATRIX& world = object->GetWorldMatrix();
    const VECTOR3 at(world._41, world._42, world._43);
    const VECTOR3 local(-1.0f, 0.0f, 2.0f);
    VECTOR3 out;
    Vec3TransformNormal(&out, &local, &world);
    const float speed = 4.0f + RandomFactor();
    const float lifetime = 1.0f + RandomFactor();
    Emit("gilze", at, out * speed, VECTOR3(0.0f, 0.0f, -24.8f), 0.2f, 0.0f, lifetime, false);
}
