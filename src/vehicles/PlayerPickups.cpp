// Bonuses and track objects: the objects of the game data's bonus list that
// a participant touches. Bonuses are collected (an effect, a shot, a sound,
// a message to the player, a report to the script "main") and leave the
// list; spheres, vortices, light posts and halos stay and act on every step
// of contact, each on one side of the race (and on traffic).
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "physics/PhysicData.h"
#include "physics/engine/RigidBody.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "render/Render.h"
#include "sound/Audio.h"
#include "vehicles/ParticipantEffects.h"
#include "vehicles/Player.h"

using participant_effects::Emit;
using participant_effects::RandomFactor;

namespace
{
CPPlayer::ShotEffect g_shotEffect;

// The scripts and commands a pick-up posts, named once.
const std::string kInterface = "game_interface", kRedrawAbilities = "redraw_abilities", kMain = "main",
                  kUpdateBonusList = "update_bonus_list";

// Box contact: on each axis the centres lie within the half-sizes' sum over
// the divisor.
constexpr float kContactDivisor = 3.3f;
constexpr float kEmptyDivisor = 0.8f;
constexpr float kFakeDivisor = 1.0f;
constexpr float kLightDivisor = 2.0f;
constexpr float kHaloDivisor = 1.0f;
constexpr float kSphereReach = 3.5f;
constexpr float kHaloShrink = 3.0f;

constexpr float kRepair = 20.0f;
constexpr float kSpeedUpHoldStart = 2.0f;
constexpr float kTrackObjectBonus = 4.0f;
constexpr float kSoundReach = 200.0f;
// Where a pick-up's sound stops being at full volume: a reach of 0 would
// never be heard (and the sound device refuses it), so it is the distance
// every 3D sound starts with.
constexpr float kSoundFullVolumeReach = 3.0f;
// A series of sphere pushes: at most this many, a new one a second after
// the last.
constexpr int32_t kSpherePushes = 10;
constexpr double kSphereSeriesGap = 1.0;
constexpr float kSpherePushLimit = 300.0f;
constexpr double kHaloInterval = 0.2;
constexpr float kHaloPushLimit = 400.0f;

void SetHalf(CPAxisBox& box, float hx, float hy)
{
    box.half.x = hx;
    box.half.y = hy;
    box.min = box.centre - box.half;
    box.max = box.centre + box.half;
}

bool InContact(const CPAxisBox& a, const CPAxisBox& b, float divisor)
{
    return std::fabs(a.centre.x - b.centre.x) <= (a.half.x + b.half.x) / divisor &&
           std::fabs(a.centre.y - b.centre.y) <= (a.half.y + b.half.y) / divisor &&
           std::fabs(a.centre.z - b.centre.z) <= (a.half.z + b.half.z) / divisor;
}

// Whether a box may be in contact (as InContact has it) with any box held in
// the loose box: its centre lies in the loose box and its half-size is at
// most the loose one's. Rounding is given a wide margin: "no" must be sure.
bool MayTouch(const CPAxisBox& a, const CPAxisBox& loose, float divisor)
{
    for (int axis = 0; axis < 3; ++axis) {
        const float c = (&a.centre.x)[axis], h = (&a.half.x)[axis];
        const float lo = (&loose.min.x)[axis], hi = (&loose.max.x)[axis], lh = (&loose.half.x)[axis];
        const float gap = c < lo ? lo - c : (c > hi ? c - hi : 0.0f);
        const float reach = (h + lh) / divisor;
        const float margin = 1e-4f * (std::fabs(c) + std::fabs(lo) + std::fabs(hi) + std::fabs(h)) + 1e-2f;
        if (!(gap <= reach + margin))
            return false;
    }
    return true;
}

// The bonus's sound at its place, from its start.
void PlayBonusSound(const char* name, const VECTOR3& at)
{
    CNAudio* audio = GetAudio();
    CPSmartPtr<CNSound> sound = audio ? audio->GetSound(name) : CPSmartPtr<CNSound>();
    if (!sound)
        return;
    audio->SetSoundPosition(sound, at, VECTOR3());
    audio->SetSoundDistances(sound, kSoundFullVolumeReach, kSoundReach);
    if (sound->IsPlaying()) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, 0);
}

void FireShotEffect(const char* name, const VECTOR3& at)
{
    if (g_shotEffect)
        g_shotEffect(name, at, VECTOR3(0.0f, 0.0f, 1.0f));
}

// An "empty" vortex without the child that gives its box cannot be
// touched; it is reported once.
void ReportEmptyWithoutBox(const CPGameObject& object)
{
    static std::unordered_set<int32_t> reported;
    if (reported.insert(object.GetSerial()).second)
        GetMessageLog()->Print(0, "Bonus \"empty\" (object %d) has no child \"v_bii\"; nothing can touch it\n",
                               object.GetSerial());
}

}

enum class CPPlayer::PickupKind : int {
    None,
    Repair,
    SpeedUp,
    SlowDown,
    AbilityMinus,
    AbilityPlus,
    Sphere,
    Gloom,
    Vortex,
    LightPost,
    Halo,
};

void CPPlayer::SetShotEffect(ShotEffect fire) { g_shotEffect = std::move(fire); }

// The first kind that holds, in this order; traffic collects nothing, so a
// bonus is no more than what follows it in the order for a traffic car.
CPPlayer::PickupKind CPPlayer::ClassifyPickup(const CPGameObject& object) const
{
    const std::string& name = object.GetName();
    const bool collects = !IsTraffic();
    if (collects) {
        if (name == "bonus_remont")
            return PickupKind::Repair;
        if (object.FindChild("glow3"))
            return PickupKind::SpeedUp;
        if (object.FindChild("glow2"))
            return PickupKind::SlowDown;
        if (object.FindChild("glow6"))
            return PickupKind::AbilityMinus;
        if (object.FindChild("glow4"))
            return PickupKind::AbilityPlus;
    }
    if (object.FindChild("sphera"))
        return PickupKind::Sphere;
    if (collects && object.FindChild("portal_a"))
        return PickupKind::Gloom;
    if (object.FindChild("v_bii"))
        return PickupKind::Vortex;
    if (name == "light")
        return PickupKind::LightPost;
    if (name == "halo")
        return PickupKind::Halo;
    return PickupKind::None;
}

void CPPlayer::HandlePickups()
{
    const CPLevel* level = GetLevel();
    CPGameData* data = GetGameData();
    if (!level || !level->IsRaceRunning() || !data)
        return;
    // Collected entries leave the list during the walk: it goes over the
    // objects as they were at its start (in the player's kept vector, taken
    // out for the walk and handed back after it).
    std::vector<CPGameObject*> objects;
    objects.swap(m_pickupWalk);
    objects.clear();
    for (const BonusEntry& entry : data->GetBonusList())
        objects.push_back(entry.object.Get());

    // The car's own box is worked out only when a bonus may touch it: one
    // that does not reach its loose box does not touch it.
    const bool byParts = m_carName == "uaz";
    CPAxisBox loose;
    // Until the first bonus that may touch, nothing moves the car; from it
    // on, its own box is read at each bonus as before.
    bool exact = !(byParts ? GetLoosePickBox(loose) : GetLooseBoundsBox(loose));
    // Asked of every bonus by every car each frame: the names are made once.
    static const std::string kCoreName = "v_bii", kSphereName = "sphera";
    const bool darkRules = (m_flags & (kDarkSide | kTraffic)) != 0;
    const bool lightRules = (m_flags & (kLightSide | kTraffic)) != 0;
    for (CPGameObject* object : objects) {
        // An object deleted while the list still held it is passed by.
        if (!object || ObjectRegistry::SerialAt(object) == 0)
            continue;
        const std::string& name = object->GetName();
        CPAxisBox box = object->GetBoundsBox();
        float divisor = kContactDivisor;
        if (name == "empty") {
            const CPGameObject* core = object->FindChild(kCoreName);
            if (!core) {
                ReportEmptyWithoutBox(*object);
                continue;
            }
            box = core->GetBoundsBox();
            divisor = kEmptyDivisor;
        }
        if (object->FindChild(kSphereName))
            SetHalf(box, kSphereReach, kSphereReach);
        if (name == "fake") {
            divisor = kFakeDivisor;
        } else if (name == "light") {
            divisor = kLightDivisor;
        } else if (name == "halo") {
            SetHalf(box, box.half.x / kHaloShrink, box.half.y / kHaloShrink);
            divisor = kHaloDivisor;
        }
        if (!exact) {
            if (!MayTouch(box, loose, divisor))
                continue;
            exact = true;
        }
        if (!InContact(box, byParts ? GetPickBox() : GetBoundsBox(), divisor))
            continue;

        const PickupKind kind = ClassifyPickup(*object);
        switch (kind) {
        case PickupKind::None:
            break;
        case PickupKind::Sphere:
            if (darkRules)
                TouchSphere(*object);
            break;
        case PickupKind::Vortex:
            if (lightRules)
                TouchVortex();
            break;
        case PickupKind::LightPost:
            if (darkRules)
                TouchLightPost();
            break;
        case PickupKind::Halo:
            if (lightRules)
                TouchHalo(*object, box);
            break;
        default:
            Collect(kind, *object);
            data->EraseBonus(object);
            if (kind == PickupKind::Gloom)
                EnterGloom();
            break;
        }
    }
    objects.swap(m_pickupWalk);
}

void CPPlayer::Collect(PickupKind kind, const CPGameObject& bonus)
{
    struct Row {
        const char* shot;
        const char* sound;
        const char* message;
        const char* word;
    };
    static const Row kRepairRow{"sparks4_remont", "chik", "remont!", "repair"};
    static const Row kSpeedUpRow{"sparks4", "bonus_fast", "uskorenie!", "axel"};
    static const Row kSlowDownRow{"sparks4red", "bonus_slow", "zamedlenie!", "brake"};
    static const Row kMinusRow{"sparks4red", "bonus_minus", "sposobnost-1!", "minus"};
    static const Row kPlusRow{"sparks4", "bonus_plus", "sposobnost+1!", "plus"};
    static const Row kGloomRow{"sparks4_gloom", "enter_sumrak", "uron_x2!", "gloom"};
    const Row& row = kind == PickupKind::Repair     ? kRepairRow
                     : kind == PickupKind::SpeedUp  ? kSpeedUpRow
                     : kind == PickupKind::SlowDown ? kSlowDownRow
                     : kind == PickupKind::AbilityMinus ? kMinusRow
                     : kind == PickupKind::AbilityPlus  ? kPlusRow
                                                        : kGloomRow;
    const VECTOR3& at = bonus.GetPosition();
    FireShotEffect(row.shot, at);
    // The effects do not wait for the sound: a game without sound plays
    // them the same.
    PlayBonusSound(row.sound, at);
    bool messageShown = false;
    switch (kind) {
    case PickupKind::Repair:
        m_damage = std::max(m_damage - kRepair, 0.0f);
        break;
    case PickupKind::SpeedUp:
        m_holdThrottle = 1;
        SetControls(0.0f, m_steering);
        m_timedHold = 1;
        m_timedHoldTime = kSpeedUpHoldStart;
        break;
    case PickupKind::SlowDown:
        ShowBrakeFlares();
        if (IsPlayer())
            Post("game_interface", "show_message", row.message);
        messageShown = true;
        m_brakeFlares = 1;
        m_brakeFlareTime = 0.0f;
        break;
    case PickupKind::AbilityMinus:
        if (m_abilityCount > 0) {
            --m_abilityCount;
            Post(kInterface, kRedrawAbilities);
        }
        break;
    case PickupKind::AbilityPlus: {
        const CPGameData* data = GetGameData();
        if (data && m_abilityCount < data->GetMaxAbilityCount()) {
            ++m_abilityCount;
            Post(kInterface, kRedrawAbilities);
        }
        break;
    }
    default: // the gloom
        m_inGloom = 1;
        m_gloomTime = 0.0f;
        break;
    }
    if (!messageShown && IsPlayer())
        Post("game_interface", "show_message", row.message);
    Post(kMain, kUpdateBonusList, row.word);
}

void CPPlayer::EnterGloom()
{
    CPLevel* level = GetLevel();
    if (level && level->GetCameraTarget() == this) {
        if (CPRender* render = GetRender())
            render->SetMotionBlur(1, 0.3f);
        m_gloomStartActive = 1;
        m_gloomStartTime = 0.0f;
        level->ClearStartFlag();
    } else if (!IsPlayer()) {
        SetVisible(0);
    }
}

void CPPlayer::TouchSphere(const CPGameObject& sphere)
{
    const double now = g_TotalTime;
    if (now - m_lastSpherePush >= kSphereSeriesGap)
        m_spherePushCount = 0;
    if (m_spherePushCount >= kSpherePushes)
        return;
    const CPPhysicData* data = GetPhysicData();
    const float mass = data ? data->GetMass() : 0.0f;
    const float s = std::min(GetCarSpeed() * 2.4f * mass * 0.1f, kSpherePushLimit);
    const VECTOR3& at = GetPosition();
    if (m_spherePushCount == 0)
        m_spherePushDirection = VECTOR3(at.x - sphere.GetPosition().x, at.y - sphere.GetPosition().y, at.z);
    ApplyImpulse(at, VECTOR3(s * m_spherePushDirection.x, s * m_spherePushDirection.y, 2.0f * mass));
    m_timeBonus = kTrackObjectBonus;
    ++m_spherePushCount;
    m_lastSpherePush = now;
}

void CPPlayer::TouchVortex()
{
    const CPPhysicData* data = GetPhysicData();
    const float mass = data ? data->GetMass() : 0.0f;
    ApplyImpulse(GetPosition(), VECTOR3(0.0f, 0.0f, 1.5f * mass));
    if (RigidBody* body = GetChassisBody())
        body->SetAngularMomentum(VECTOR3(0.0f, 0.0f, 30.0f * mass));
    m_timeBonus = kTrackObjectBonus;
}

void CPPlayer::TouchLightPost()
{
    SetLocked(true);
    if (m_car)
        m_car->SetControls(0.0f, m_steering);
    m_timedHold = 1;
    m_timedHoldTime = 0.0f;
}

void CPPlayer::TouchHalo(const CPGameObject& halo, const CPAxisBox& box)
{
    const double now = g_TotalTime;
    if (now - m_lastHaloHit < kHaloInterval)
        return;
    const VECTOR3& at = GetPosition();
    VECTOR3 d = halo.GetPosition() - at;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The wall's sparks need a direction; a halo at the car's own place has
    // none and only pushes.
    if (length > 1e-6f && std::isfinite(length)) {
        d = d * (1.0f / length);
        const float a = std::acos(std::clamp(-d.y, -1.0f, 1.0f));
        const float turn = a + 1.5707964f;
        const VECTOR3 v(std::sin(turn), -std::cos(turn), 0.0f);
        const float growth = 0.4f + 1.8f * RandomFactor();
        Emit("wall", at + d, v, VECTOR3(), 4.0f, growth, 0.5f, true);
    }
    VECTOR3 impulse = (at - box.centre) * 100.0f;
    const float square = impulse.x * impulse.x + impulse.y * impulse.y + impulse.z * impulse.z;
    if (square > kHaloPushLimit * kHaloPushLimit)
        impulse = impulse * (kHaloPushLimit / std::sqrt(square));
    ApplyImpulse(at, impulse);
    m_timeBonus = kTrackObjectBonus;
    m_lastHaloHit = now;
}
