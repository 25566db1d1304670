#pragma once
// What the physics binding asks of the race participants and their cars. The
// participants and cars live above the physics (vehicles): they install the
// real hook at start-up. Until then every object is "no car": CreateCar and
// DriveCar do nothing, and the contact rules find no participant in any
// contact, so no contact crashes anything.
#include <cstdint>

#include "platform/gfx/math/Math3D.h"

class CPGameObject;
class PhysicsWorld;

class IPCarHook
{
public:
    virtual ~IPCarHook() = default;

    // Makes the participant's car, stores it in the participant, builds it
    // on the participant's physics data in this world (set-up of the rigid
    // body, wheel sensors, the car's controller) and loads its sounds.
    // isPlayer is 1 for the player's car, 0 for opponents.
    virtual void CreateCar(CPGameObject* participant, PhysicsWorld& world, uint8_t isPlayer) {}
    // Hands throttle and steering to the participant's car unchanged.
    virtual void DriveCar(CPGameObject* participant, float throttle, float steering) {}
    // The world is about to be destroyed: the participant's car lets go of
    // everything it holds in it (its sensors, its controller node).
    virtual void ForgetWorld(CPGameObject* participant) {}

    // --- what the contact rules read ---
    // True for a race participant that has a car; every other object is
    // left out of the contact rules.
    virtual bool HasCar(const CPGameObject* object) const { return false; }
    virtual bool HasCrashed(const CPGameObject* participant) const { return false; }
    // The car's crash with the flag 1.
    virtual void Crash(CPGameObject* participant) {}
    // True for the level's player.
    virtual bool IsLevelPlayer(const CPGameObject* participant) const { return false; }
    // The car's velocity (zero without a car).
    virtual VECTOR3 GetVelocity(const CPGameObject* participant) const { return VECTOR3(); }
};

// Installs the hook (not owned; it must outlive its use); null restores the
// default "no car".
void SetCarHook(IPCarHook* hook);
IPCarHook& GetCarHook();
