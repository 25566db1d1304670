#pragma once
// A race participant: the player's car, an opponent's or a traffic car. The
// level copies the car model into it (it is the model's root object, its
// physics data holds the chassis body) and the physics task builds its car
// through the car hook. The participant keeps its controls and hands them to
// the car in its update; the level, the camera, the computer drivers, the
// heads-up display and the scripts read the race state through it.
//
// The work is split by concern:
//   Player.cpp         construction, the car-name map, controls, damage
//   PlayerUpdate.cpp   the per-step update (nitro, wreck, defeat, arrows,
//                      drift, gloom, brake flares, engine heat, holds)
//   PlayerPickups.cpp  bonuses and track objects of the game data's list
//   PlayerSpawn.cpp    respawn, drawing with the shadow decal, the fade,
//                      debris and shell cases
//
// Ownership: the participant owns its car (deleted before its physics data
// and the chassis body go) and its shadow object. The objects it meets (the
// level, the camera target, the bonus objects) are looked up when needed and
// never kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "race/Participant.h"
#include "race/ShopCatalogue.h"
#include "vehicles/Car.h"
#include "vehicles/Weapons.h"

class RigidBody;
class CPPhysicData;

class CPPlayer : public IPParticipant
{
public:
    // Flags: the sides and roles.
    static constexpr int32_t kLightSide = 1;
    static constexpr int32_t kDarkSide = 2;
    static constexpr int32_t kTraffic = 4;
    static constexpr int32_t kPlayerFlag = 8;

    // Beyond this tilt (85 degrees) a car counts as tipped over.
    static constexpr float kTippedTilt = 1.4835299f;
    // Damage at which the car is a wreck.
    static constexpr float kWreckDamage = 100.0f;
    static constexpr float kStartLife = 100000.0f;
    // A timed lock or hold ends when its clock passes this.
    static constexpr float kTimedHoldEnd = 4.0f;
    // Gloom periods last this long.
    static constexpr float kGloomPeriod = 15.0f;
    // The engine temperature at which the heads-up display warns.
    static constexpr float kEngineWarning = 0.8f;
    // Engine rates of the cars that have no engine record (the opponents):
    // per second of throttle and of coasting, 1.0 being the limit.
    static constexpr float kStandardHeatingRate = 0.05f;
    static constexpr float kStandardCoolingRate = 0.1f;
    // Debris requests of all participants in one frame stop at this count.
    static constexpr int32_t kDebrisPerFrame = 40;

    CPPlayer();
    ~CPPlayer() override;

    size_t GetSize() const override { return sizeof(*this); }

    // The participant car name of a script car name (the scripts name five
    // cars otherwise); any other name comes back unchanged.
    static std::string MapScriptCarName(const std::string& scriptName);

    // --- the car ---
    CPCar* GetCar() const { return m_car.get(); }
    void GetCarRef(CPSmartPtr<CPCar>& out) const { out = m_car.get(); }
    // Takes the car over; the car held before is deleted.
    void SetCar(std::unique_ptr<CPCar> car);
    // The chassis body and the physics data, or null.
    RigidBody* GetChassisBody() const;
    CPPhysicData* GetPhysicData() const;

    // --- controls; each does nothing while locked unless said ---
    // Kept until the update hands them to the car; the throttle is 0 while
    // it is held.
    void SetControls(float throttle, float steering);
    float GetThrottle() const { return m_throttle; }
    float GetSteering() const { return m_steering; }
    // Always stored. Locking stops the car's drive (throttle 0) and makes it
    // brake; unlocking lets it drive again.
    void SetLocked(bool locked);
    bool IsLocked() const { return m_locked != 0; }
    // The throttle stays 0 (also while locked) until ReleaseThrottle; an
    // amount above 0 starts the nitro effect. The other two values are the
    // scripts' and change nothing.
    void HoldThrottle(float amount, float second = 0.0f, float unused = 0.0f);
    void ReleaseThrottle() { m_holdThrottle = 0; }
    bool IsThrottleHeld() const { return m_holdThrottle != 0; }
    // The car's boost (0 while locked or when the car has no boost); an
    // amount above 0 starts the nitro effect unless locked.
    void SetNitro(float amount);
    bool IsNitroRunning() const { return m_nitroEffect != 0; }
    float GetNitroTime() const { return m_nitroEffectTime; }
    // The brake (handbrake: the hand-brake slide) and its lights; while the
    // brake flares of a pick-up are on, only the flare children follow.
    void SetBrakeLights(bool on, bool handbrake);
    void SetStopLights(bool on);
    void SetBrakeFlares(bool on) { m_brakeFlares = on ? 1 : 0; }
    bool AreBrakeFlaresOn() const { return m_brakeFlares != 0; }
    // The engine sound's volume, 0..1 (also while locked).
    void SetEngineVolume(float volume) override;
    // On the chassis body at the world point (also while locked); an
    // impulse or point that is no number is ignored.
    void ApplyImpulse(const VECTOR3& point, const VECTOR3& impulse);
    void SetTimeBonus(float seconds) { m_timeBonus = seconds; }
    float GetTimeBonus() const { return m_timeBonus; }

    // --- the race ---
    // The track arrows and drift scoring follow the centre path (the level
    // sets this for the player).
    void FollowCentrePath(CPLine* first) override;
    bool FollowsCentrePath() const { return m_followsCentrePath != 0; }
    // One step (PlayerUpdate.cpp).
    void Update(float seconds) override;
    // The bonuses and track objects touched in this step (PlayerPickups.cpp).
    void HandlePickups();

    // Damage 0..100; 100 is a wreck. SetDamage is the scripts' (it neither
    // locks nor wrecks: the update reacts); a shot's hit goes through
    // AddDamage.
    float GetDamage() const { return m_damage; }
    void SetDamage(float damage);
    // A hit of that value: for the player times the difficulty's damage
    // coefficient and less the share its armour takes; kept within 0..100.
    // Reaching 100 locks the participant and makes it a wreck.
    void AddDamage(float value);
    float GetLife() const { return m_life; }
    void SetLife(float life) { m_life = life; }
    // Out of the race: its update does nothing but the wreck's smoke.
    bool IsWrecked() const { return m_wrecked != 0; }
    // Wrecked or damaged beyond repair (weapons skip such targets).
    bool IsDead() const { return m_wrecked != 0 || m_damage >= kWreckDamage; }
    bool IsDeathReported() const { return m_deathReported != 0; }
    void SetDeathReported(bool reported) { m_deathReported = reported ? 1 : 0; }
    bool IsDefeatShown() const { return m_defeatShown != 0; }

    int32_t GetAbilityCount() const { return m_abilityCount; }
    void SetAbilityCount(int32_t count) { m_abilityCount = count; }

    // The gloom: hidden from those outside it for 15 s.
    bool IsInGloom() const { return m_inGloom != 0; }
    float GetGloomTime() const { return m_gloomTime; }
    bool IsGloomStartActive() const { return m_gloomStartActive != 0; }

    // A pick-up's timed lock or hold.
    bool IsTimedHold() const { return m_timedHold != 0; }
    float GetTimedHoldTime() const { return m_timedHoldTime; }

    // The engine temperature 0..1 and the rates it heats and cools at, per
    // second: the player's engine record from its set-up (CreateShadow
    // takes it), the standard rates for everyone else.
    float GetEngineTemperature() const { return m_engineTemperature; }
    void SetEngineTemperature(float t) { m_engineTemperature = t; }
    const EngineRecord& GetEngineRecord() const { return m_engineRecord; }
    void SetEngineRecord(const EngineRecord& record) { m_engineRecord = record; }

    float GetDriftTime() const { return m_driftTime; }

    // Mines are carried and shown only; nothing drops them.
    bool HasMines() const { return m_hasMines != 0; }
    void SetHasMines(bool has) { m_hasMines = has ? 1 : 0; }
    bool IsMineFire() const { return m_mineFire != 0; }
    void SetMineFire(bool fire) { m_mineFire = fire ? 1 : 0; }
    bool IsMineBlocked() const { return m_mineBlocked != 0; }

    // --- respawn, drawing and effects (PlayerSpawn.cpp) ---
    // The respawn test and, when it holds or force is set, the respawn onto
    // the centre path. Nothing while locked or within 1 s of a respawn.
    void Spawn(bool force);
    float GetRespawnCooldown() const { return m_respawnCooldown; }
    // The car in the main view, its shadow within 100 units of the eye, and
    // the camera target's respawn fade.
    void Render(const CPPerspectiveCamera* mainView) override;
    // The car's bounds box reaches into the view.
    bool IsInView(const CPPerspectiveCamera* view) const;
    // The shadow object (re)made; also clears the wreck and the nitro period
    // and takes the engine rates. Called once per level load.
    void CreateShadow() override;
    CPGameObject* GetShadow() const { return m_shadow.get(); }
    bool IsFadingIn() const { return m_fadeIn != 0; }
    bool IsFadingOut() const { return m_fadeOut != 0; }
    // Crash debris at P with the velocity V, at most n requests (fewer once
    // the frame's 40 are used); the up vector is not used.
    static void SpawnDebris(const VECTOR3& position, const VECTOR3& up, const VECTOR3& velocity, int32_t count);
    // One shell case thrown from the object (a weapon).
    static void SpawnShellCases(const CPGameObject* object);

    // The shot effects of bonuses and track objects are fired through this
    // (name, position, direction); without one, none is fired and nothing
    // else changes. The shot manager installs itself here.
    using ShotEffect = std::function<void(const std::string&, const VECTOR3&, const VECTOR3&)>;
    static void SetShotEffect(ShotEffect fire);

    // --- what the level, the camera and the ghost read ---
    VECTOR3 GetVelocity() const override;
    float GetCarSpeed() const override;
    bool IsCarCrashed() const override;
    float GetTimeSinceCrash() const override;
    float GetSteeringLean() const override;
    bool IsBikeShown() const override;

    // The angle between the participant's up axis and the world's: 0
    // upright, pi on its roof. A car on its side has pi/2.
    float GetTilt() const;
    bool IsTipped() const { return GetTilt() > kTippedTilt; }

    // --- weapons (vehicles/Weapons.h) ---
    CPWeaponSet& GetWeapons() { return m_weapons; }
    const CPWeaponSet& GetWeapons() const { return m_weapons; }
    // The weapon of the current slot, shown and aimed.
    void MountWeapon() { m_weapons.Mount(); }
    // Aims the mounted weapon at the point and fires it when it may.
    void FireAt(const VECTOR3& point, CPGameObject* target) override { m_weapons.FireAt(point, target); }

private:
    // --- update steps (PlayerUpdate.cpp) ---
    void StepNitro(float dt);
    void StepWreck(float dt);
    void StepDefeat(float dt);
    void StepArrowsAndDrift();
    void StepCrashDebris();
    void StepGloomStart(float dt);
    void StepGloom(float dt);
    void StepBrakeFlares(float dt);
    void StepEngineTemperature(float dt);
    void StepTimedHold(float dt);
    void EmitGloomSparks();
    // The rear flares shown or hidden with the car's brake lights on.
    void ShowBrakeFlares();

    // --- pick-ups (PlayerPickups.cpp) ---
    // HandlePickups' copy of the bonus list, kept so a step allocates nothing.
    std::vector<CPGameObject*> m_pickupWalk;
    enum class PickupKind : int;
    PickupKind ClassifyPickup(const CPGameObject& object) const;
    // A bonus's effect, shot, sound, message and report.
    void Collect(PickupKind kind, const CPGameObject& bonus);
    // After a gloom portal: the camera target's gloom period begins, anyone
    // else but the player leaves the sight.
    void EnterGloom();
    void TouchSphere(const CPGameObject& sphere);
    void TouchVortex();
    void TouchLightPost();
    void TouchHalo(const CPGameObject& halo, const CPAxisBox& box);

    // --- respawn steps (PlayerSpawn.cpp) ---
    void RunFade();
    void Respawn();
    // Whether the box, moved to the candidate, keeps clear of the other
    // participants and (for anyone else) of the camera target.
    bool IsClearAt(const VECTOR3& candidate) const;

    // A command for a script; names longer than a short string's room are
    // best given as strings made once (a name made at every post takes new
    // room).
    void Post(const std::string& script, const std::string& command, const std::string& params = {}) const;
    bool IsPlayer() const { return (m_flags & kPlayerFlag) != 0; }
    bool IsTraffic() const { return (m_flags & kTraffic) != 0; }
    bool IsCameraTarget() const;

    std::unique_ptr<CPCar> m_car;
    // The weapon state (vehicles/Weapons.h).
    CPWeaponSet m_weapons{*this};
    VECTOR3 m_lastCheckPosition;
    std::unique_ptr<CPGameObject> m_shadow;
    float m_respawnCooldown = 0.0f;
    uint8_t m_fadeIn = 0;
    uint8_t m_fadeOut = 0;
    float m_fadeTime = 0.0f;
    float m_steering = 0.0f;
    float m_throttle = 0.0f;
    uint8_t m_mineBlocked = 0;
    float m_engineTemperature = 0.0f;
    float m_driftTime = 0.0f;
    EngineRecord m_engineRecord;
    uint8_t m_mineFire = 0;
    uint8_t m_hasMines = 0;
    float m_life = kStartLife;
    uint8_t m_deathReported = 0;
    uint8_t m_locked = 0;
    uint8_t m_holdThrottle = 0;
    uint8_t m_timedHold = 0;
    float m_timedHoldTime = 0.0f;
    int32_t m_abilityCount = 0;
    float m_defeatTime = 0.0f;
    uint8_t m_defeatShown = 0;
    int32_t m_spherePushCount = 0;
    double m_lastSpherePush = 0.0;
    VECTOR3 m_spherePushDirection;
    double m_lastHaloHit = 0.0;
    float m_gloomStartTime = 0.0f;
    uint8_t m_gloomStartActive = 0;
    float m_damage = 0.0f;
    float m_smokeTime = 0.0f;
    uint8_t m_inGloom = 0;
    float m_gloomTime = 0.0f;
    uint8_t m_brakeFlares = 0;
    float m_brakeFlareTime = 0.0f;
    float m_timeBonus = 0.0f;
    float m_unlockedTime = 0.0f;
    uint8_t m_followsCentrePath = 0;
    uint8_t m_wrecked = 0;
    uint8_t m_nitroEffect = 0;
    float m_nitroEffectTime = 0.0f;
};
