#pragma once
// A race participant: the player's car or an opponent's. The level copies
// the car model into it (it is the model's root object, its physics data
// holds the chassis body) and the physics task builds its car through the
// car hook. The participant keeps its controls and hands them to the car in
// its update; the level, the camera and the scripts read the car through it.
//
// Ownership: the participant owns its car and deletes it before its physics
// data (and the chassis body) go.
#include <cstdint>
#include <memory>

#include "race/Participant.h"
#include "vehicles/Car.h"

class CPPlayer : public IPParticipant
{
public:
    // Beyond this tilt (85 degrees) a car counts as tipped over.
    static constexpr float kTippedTilt = 1.4835299f;

    CPPlayer();
    ~CPPlayer() override;

    size_t GetSize() const override { return sizeof(*this); }

    // --- the car ---
    CPCar* GetCar() const { return m_car.get(); }
    // Takes the car over; the car held before is deleted.
    void SetCar(std::unique_ptr<CPCar> car);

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
    // amount above 0 starts the nitro effect.
    void HoldThrottle(float amount);
    void ReleaseThrottle() { m_holdThrottle = 0; }
    bool IsThrottleHeld() const { return m_holdThrottle != 0; }
    // The car's boost (0 while locked or when the car has no boost).
    void SetNitro(float amount);
    bool IsNitroRunning() const { return m_nitroEffect != 0; }
    // The brake (handbrake: the hand-brake slide) and its lights; while the
    // brake flares of a pick-up are on, only the flare children follow.
    void SetBrakeLights(bool on, bool handbrake);
    void SetStopLights(bool on);
    void SetBrakeFlares(bool on) { m_brakeFlares = on ? 1 : 0; }
    // The engine sound's volume, 0..1 (also while locked).
    void SetEngineVolume(float volume) override;
    // On the chassis body at the world point (also while locked).
    void ApplyImpulse(const VECTOR3& point, const VECTOR3& impulse);

    // The least update: the controls to the car.
    void Update(float seconds) override;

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

private:
    std::unique_ptr<CPCar> m_car;
    float m_throttle = 0.0f;
    float m_steering = 0.0f;
    uint8_t m_locked = 0;
    uint8_t m_holdThrottle = 0;
    uint8_t m_nitroEffect = 0;
    float m_nitroEffectTime = 0.0f;
    uint8_t m_brakeFlares = 0;
};
