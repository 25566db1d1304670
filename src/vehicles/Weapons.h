#pragma once
// A participant's weapons: the three weapon slots of the car set-up, the one
// weapon mounted of them (a child model of the participant with up to four
// muzzle flares), its ammunition and cooldown, and firing at a point: the
// weapon turns to the aim and, while the participant wants to fire, fires
// the shot of its kind through the shot manager and pays for it. A flame
// thrower sprays flame particles instead that gather the objects they touch
// and burns those every 0.2 s.
//
// Weapon kinds by name: lgun, mgun, mgun2x 0; lgun2x 1; hmgun 2;
// ssrlauncher 3; rlauncher 4; plasma 5; shotgun, autoshotgun 6; gauss 7;
// firethrower 8; any other name 9 (fires nothing).
//
// Each shot shows the next of the four flares for kFlashTime; the flash goes
// out after it, so a weapon that stops firing shows none.
//
// Ammunition: each slot holds a load, 1.0 full. A shot costs pellets per
// shot / shots per load of the weapon's shop record and leaves 1 / fire rate
// seconds before the next; a weapon whose record gives no pellets, no load
// or no rate never fires. Once a load cannot pay for another shot the weapon
// is blocked; mounting it again unblocks it when its slot can pay for one.
//
// Ownership: the set belongs to its participant. The weapon, its flares and
// the flame's victims are held by serial: one that is gone reads as none.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "race/ShopCatalogue.h"

class CPGameObject;
class CPPlayer;
class IPMMObject;
struct Particle;

// The kind number of a weapon name (see above).
int32_t WeaponKindOf(const std::string& name);
// The shot a weapon of that kind fires, or null for a kind that fires none
// (the flame thrower sprays particles).
const char* ShotNameOfWeaponKind(int32_t kind);
// The shots one firing of the weapon launches: the shotgun's pellets, one
// for the others.
int32_t ShotsPerFiring(int32_t kind, const WeaponRecord& record);

class CPWeaponSet
{
public:
    static constexpr int32_t kSlotCount = 3;
    static constexpr int32_t kFlareCount = 4;
    // Kinds.
    static constexpr int32_t kFlameThrower = 8;
    static constexpr int32_t kNoWeapon = 9;
    // Seconds between two burns of the flame thrower's victims.
    static constexpr float kFlameTick = 0.2f;
    // The heavy machine gun's barrels turn this fast, radians a second.
    static constexpr float kBarrelSpin = 10.5f;
    // The rocket launcher's arc is worked out for this launch speed.
    static constexpr float kRocketSpeed = 17.0f;
    static constexpr float kGravity = 9.8f;
    // Ammunition is compared with this much slack, so ten shots of 0.1 pay.
    static constexpr float kAmmunitionSlack = 1e-4f;
    // Seconds a shot's muzzle flash shows.
    static constexpr float kFlashTime = 0.05f;

    explicit CPWeaponSet(CPPlayer& owner);
    CPWeaponSet(const CPWeaponSet&) = delete;
    CPWeaponSet& operator=(const CPWeaponSet&) = delete;

    // Mounts the weapon of the current slot (the game data's committed
    // set-up names it), hiding the one before; then aims it at the last aim
    // point. A name the participant has no model of, or the shop no record
    // of, mounts nothing (reported once per name). Nothing for a dead
    // participant.
    void Mount();
    // Aims at the point (the aimed object's height when it has a body) and
    // fires when the participant wants to and may. Nothing for a dead
    // participant or without a weapon.
    void FireAt(const VECTOR3& aim, CPGameObject* target);
    // The participant's step counts the cooldown and the flash down.
    void CountDown(float seconds);

    // --- what the scripts set and read ---
    int32_t GetSlot() const { return m_slot; }
    // 0..2, or -1 for none (anything else reads as none); Mount follows.
    void SetSlot(int32_t slot);
    // The slot moved by -1 or +1, wrapping, past the slots whose weapon name
    // is empty; -1 when all three are empty. True when it changed.
    bool StepSlot(int32_t step);
    // The scripts' fire switch: fire only while a slot is in use and the
    // weapon is not blocked; a flame thrower starting to fire burns at once.
    void SetFire(bool fire);
    bool IsFiring() const { return m_fire != 0; }
    bool IsBlocked() const { return m_blocked != 0; }
    const std::string& GetWeaponName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    float GetCooldown() const { return m_cooldown; }
    // The ammunition of a slot, 1.0 a full load (0 outside 0..2).
    float GetAmmunition(int32_t slot) const;
    void SetAmmunition(int32_t slot, float load);
    const WeaponRecord& GetRecord() const { return m_record; }
    // What one shot costs of a load; 0 when the weapon cannot fire.
    float GetShotCost() const;
    // The mounted weapon, its flare of that index (0..3) and the flare the
    // last shot left from, or null / -1.
    CPGameObject* GetWeapon() const;
    CPGameObject* GetFlare(int32_t index) const;
    int32_t GetFlareIndex() const { return m_flareIndex; }
    // Whether the last shot's flash still shows.
    bool IsFlashing() const { return m_flashLeft > 0.0f; }
    // The weapon given by name instead (null when the participant has none).
    void SetWeapon(const std::string& childName);
    const VECTOR3& GetAimPoint() const { return m_aimPoint; }
    float GetFlameTimer() const { return m_flameTimer; }
    float GetBarrelAngle() const { return m_barrelAngle; }
    // The objects the flames touched since the last fire step.
    size_t GetFlameVictimCount() const { return m_victims.size(); }

    // The flame particles' hit test, run by every flame particle each step:
    // the objects its step touches become the thrower's victims and the
    // particle dies on them.
    static void FlameParticleHit(IPMMObject* owner, Particle* particle);

private:
    bool CanPay(float load) const;
    void BurnVictims(float dt);
    // Turns the weapon to the aim; the direction to the target (level when
    // the target has no body) and the rocket's elevation.
    VECTOR3 Aim(const VECTOR3& aim, CPGameObject* target, float& elevation);
    void Fire(const VECTOR3& direction, float elevation);
    void FireFlame(const VECTOR3& from, const VECTOR3& direction);
    void AddVictim(CPGameObject* object);
    void ShowFlare(int32_t index, bool visible) const;

    CPPlayer& m_owner;
    float m_flameTimer = 0.0f;
    float m_barrelAngle = 0.0f;
    int32_t m_slot = 0;
    std::string m_name;
    uint8_t m_blocked = 0;
    int32_t m_weaponSerial = 0;
    std::array<int32_t, kFlareCount> m_flareSerials{};
    int32_t m_flareIndex = 3;
    float m_flashLeft = 0.0f;
    VECTOR3 m_aimPoint;
    std::array<float, kSlotCount> m_ammunition{1.0f, 1.0f, 1.0f};
    WeaponRecord m_record;
    // The flame's victims by serial, each once.
    std::vector<int32_t> m_victims;
    uint8_t m_fire = 0;
    int32_t m_kind = kNoWeapon;
    float m_cooldown = -1.0f;
};
