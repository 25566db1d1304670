#pragma once
// The behaviour of an enemy on foot or a stationary one: it plays the
// object's actions (melee strikes, firing, death), strikes or fires when the
// action's animation reaches its hit frame, and takes damage until it dies,
// paying the player its reward and telling the level's scripts. The object
// holds the controller and forwards its animation and damage events to it
// (scene/EnemyController.h); nothing in the race makes enemies, so whoever
// does hands the controller its description and a way to fire shots.
//
// Ownership: the object owns its controller; the controller holds the object
// and its target by plain pointer with their serials and acts on them only
// while they live.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/gfx/math/Math3D.h"
#include "scene/EnemyController.h"

class CPGameObject;

// What kind of enemy it is and what its strikes do.
struct EnemyDescription {
    // The weapon or attack: "explosion" (it blows itself up), "hmgun",
    // "rocket", "plasma", "mgun", "lgun", "shotgun".
    std::string kind = "mgun";
    // The particles of a hit and of its death: "oil1" for machines, "blood1"
    // for creatures (which also burst into gibs when they die).
    std::string hitEffect = "oil1";
    float health = 100.0f;
    // How many melee actions it has ("melee1", "melee2", ...).
    int32_t meleeCount = 1;
    struct Melee {
        float reach = 3.0f;    // m from the enemy to the target
        float force = 3000.0f; // the push along the strike (N s)
        float damage = 5.0f;   // handed to the target's SendDamage
    };
    Melee melee[2];
    // Money paid to the player on its death.
    int32_t reward = 100;
    // The action it falls back to between its attacks.
    std::string idleAction = "idle";
};

// Fires one shot of the prototype from a point along a direction, with the
// enemy as its shooter (the shot manager's work).
using EnemyShotFirer =
    std::function<void(const std::string& prototype, const VECTOR3& from, const VECTOR3& direction, CPGameObject* shooter)>;

class CPEnemyController : public IPEnemyController
{
public:
    // Shots of every "rocket" enemy's third hit frame.
    static constexpr int32_t kRocketSalvo = 3;
    static constexpr int32_t kShotgunPellets = 8;
    // The fewest and most gibs of a creature's death.
    static constexpr int32_t kFewestGibs = 5, kMostGibs = 9;

    CPEnemyController(CPGameObject* object, const EnemyDescription& description, EnemyShotFirer fire = {});

    // The action of that name: only the loop flag changes when it is the one
    // playing and no restart is asked; otherwise it becomes the current one
    // and the object's animation of that name starts at speed 1.
    void SetAction(const std::string& name, bool loop, bool restart);
    // The object it strikes and fires at; by default (null) the participant
    // the level's camera follows.
    void SetTarget(CPGameObject* target);

    // --- IPEnemyController ---
    // The current action's animation has ended: the next one.
    void Think() override;
    // The current action's hit frame: the strike or the shots.
    void Attack() override;
    // Damage received (amount already times the damage factor).
    void OnDamage(const VECTOR3& position, const VECTOR3& direction, float amount, IPMMObject* source,
                  uint8_t quiet) override;

    float GetHealth() const { return m_health; }
    const std::string& GetCurrentAction() const { return m_action; }
    bool IsLooping() const { return m_loop; }
    bool IsFiring() const { return m_firing != 0; }
    bool IsDead() const { return m_dead != 0; }
    int32_t GetShotCounter() const { return m_shotCounter; }

private:
    CPGameObject* Object() const;
    CPGameObject* Target() const;
    void Strike(const EnemyDescription::Melee& melee, const char* sound);
    void Fire();
    void Shoot(const char* prototype, const VECTOR3& aim, float spread);
    void Burst(const std::string& effect, const VECTOR3& at, const VECTOR3& velocity) const;
    // "enemy_death" with the enemy's position to the level's scripts.
    void ReportDeath(const VECTOR3& at) const;

    CPGameObject* m_object;
    int32_t m_objectSerial;
    CPGameObject* m_target = nullptr;
    int32_t m_targetSerial = 0;
    EnemyDescription m_description;
    EnemyShotFirer m_fire;
    float m_health;
    std::string m_action;
    bool m_loop = false;
    int32_t m_firing = 0;
    int32_t m_shotCounter = 0;
    uint8_t m_dead = 0;
    uint8_t m_deathReported = 0;
    uint8_t m_explosionReported = 0;
};
