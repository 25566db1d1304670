#pragma once
// The drivable car of a race participant. It is a controller of the
// participant's chassis body: in every physics sub-step the engine calls
// Step, which turns the ground rays (one ray sensor per wheel), the controls,
// the brakes and the boost into one force and one torque on the chassis, and
// poses the visible parts of the participant's model (the body "bike" or
// "bike01" under "car2", the wheel meshes, the lights). Once per frame it
// also drives the car's four sounds.
//
// Frames: the world is z up, the car faces its local -y; the second row of
// the body matrix (yW) is the world image of local +y and points backward.
//
// Ownership: the participant owns its car and deletes it before its physics
// data goes. The car holds its owner and the owner's children by plain
// pointer (they live as long as the owner), its sensors and controller node
// by plain pointer into the physics world (ForgetWorld drops them when the
// world goes), and owns the four sounds it made for itself.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "physics/engine/Controller.h"
#include "platform/gfx/math/Math3D.h"
#include "sound/Sound.h"
#include "vehicles/CarParams.h"

class CPGameObject;
class PhysicsWorld;
class RigidBody;
struct Sensor;

// A sound a car made for itself: it goes with the car, unless the audio
// device has already deleted it.
class CarSound
{
public:
    CarSound() = default;
    CarSound(const CarSound&) = delete;
    CarSound& operator=(const CarSound&) = delete;
    ~CarSound() { Delete(); }

    CNSound* Get() const { return m_sound.Get(); }
    // Takes the sound over (deleting the one held before).
    void Reset(const CPSmartPtr<CNSound>& sound);
    // Stops and deletes the sound when it still lives.
    void Delete();
    bool IsPlaying() const { return m_sound && m_sound->IsPlaying(); }
    void Play(bool loop);
    void Stop();

private:
    CPSmartPtr<CNSound> m_sound;
    int32_t m_serial = 0;
};

// The base of the game's vehicles.
class IPVehicle : public IPMMObject
{
public:
    ~IPVehicle() override = default;
};

class CPCar : public IPVehicle, public PhysicsController
{
public:
    static constexpr int32_t kMaxRays = 8;
    static constexpr float kSteeringLimit = 0.7f;
    // The boost pushes up to this speed (100 km/h).
    static constexpr float kBoostTopSpeed = 27.777779f;
    // Dust requests of all cars in one frame stop at this count.
    static constexpr int32_t kDustPerFrame = 40;

    explicit CPCar(CPGameObject* owner);
    ~CPCar() override;
    CPCar(const CPCar&) = delete;
    CPCar& operator=(const CPCar&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCar"; }

    // --- build ---
    // Clears the crash and pose state, reads the description, makes one ray
    // per wheel on the owner's chassis body, registers the car as the
    // body's controller for every sub-step, sets the body up and finds the
    // light and body children. A ray whose anchor child "w<n>" is missing,
    // or for which the world has no sensor left, is skipped.
    void Build(PhysicsWorld& world, uint8_t isPlayer);
    // The description into the parameters; with post set and the tuning
    // values present, the player's two tuning commands to the script "jeep".
    void LoadParams(bool post);
    // The four sounds, each a copy of its own.
    void LoadSounds(uint8_t isPlayer);
    // The physics world is going: the sensors and the controller node go
    // with it.
    void ForgetWorld();

    // --- the driving step (PhysicsController) ---
    void Step(ControllerNode* node, float dt) override;

    // --- controls ---
    // Throttle -1..1 (scaled by the drive factors; below 0 it brakes, then
    // reverses) and steering, kept within +-0.7. Nothing while crashed at
    // difficulty 3; a value that is no number counts as 0.
    void SetControls(float throttle, float steering);
    // The brake (with handbrake: the hand-brake slide) and its lights.
    void SetRearLights(bool on, bool handbrake);
    // The stop (the car rears onto its nose) and the brake lights.
    void SetStopLights(bool on);
    // true: the crash begins (at difficulty 3 the body rolls over and
    // tumbles); false: it ends. A repeated call changes nothing.
    void OnCrash(bool crashed);
    void SetLocked(bool locked) { m_locked = locked ? 1 : 0; }
    void SetBoost(float boost) { m_boost = std::isfinite(boost) ? boost : 0.0f; }
    // One ray's wheel visuals: turning, dust and the skid sound.
    void UpdateWheels(int32_t ray, float dt, const VECTOR3& velocity);

    // --- what others read ---
    CPGameObject* GetOwner() const { return m_owner; }
    const CarParams& GetParams() const { return m_params; }
    // For the tuning script functions; the rays keep the geometry they were
    // built with.
    CarParams& GetParams() { return m_params; }
    bool IsPlayer() const { return m_isPlayer != 0; }
    const VECTOR3& GetVelocity() const { return m_velocity; }
    float GetSpeed() const { return m_speed; }
    // Speed along the car's forward axis (negative backward).
    float GetForwardSpeed() const;
    bool IsCrashed() const { return m_crashed != 0; }
    float GetCrashTime() const { return m_crashTime; }
    float GetSteerLean() const { return m_steerLean; }
    bool IsPrimaryBodyShown() const { return m_primaryBodyShown != 0; }
    float GetDrive() const { return m_drive; }
    float GetSteering() const { return m_steering; }
    float GetBoost() const { return m_boost; }
    float GetBoostCapacity() const { return m_boostCapacity; }
    bool IsLocked() const { return m_locked != 0; }
    bool AreRearLightsOn() const { return m_rearLights != 0; }
    bool AreStopLightsOn() const { return m_stopLights != 0; }
    bool IsHandbrakeOn() const { return m_handbrake != 0; }
    float GetSlideState() const { return m_slideState; }
    float GetPitch() const { return m_pitch; }
    float GetLean() const { return m_lean; }
    float GetTumbleAngle() const { return m_tumbleAngle; }
    float GetCrashRoll() const { return m_crashRoll; }
    float GetEnginePitch() const { return m_enginePitch; }
    float GetRollAngle(int32_t ray) const { return ValidRay(ray) ? m_rollAngle[ray] : 0.0f; }
    bool HasWheelContact(int32_t ray) const { return ValidRay(ray) && m_wheelContact[ray]; }
    // The number of rays built (a missing anchor or sensor leaves a gap).
    int32_t GetRayCount() const;
    // What the description and the mass give on the flat, in m/s^2 of
    // simulated time (0 before the car is built on a body with mass): the
    // sideways pull at which the rays of the smaller grip give out (every ray
    // that grip, over the mass), the pull of full throttle from a standstill
    // and the slowing of full brakes.
    float GetSideGripLimit() const;
    float GetFullPull() const;
    float GetFullBraking() const;
    const Sensor* GetSensor(int32_t ray) const { return ValidRay(ray) ? m_wheelSensors[ray] : nullptr; }
    const ControllerNode* GetControllerNode() const { return m_node; }
    CNSound* GetEngineSound() const { return m_mainSound.Get(); }
    CNSound* GetSkidSound() const { return m_vizgSound.Get(); }
    CNSound* GetStopSound() const { return m_stopSound.Get(); }
    CNSound* GetCrashSound() const { return m_slamSound.Get(); }

private:
    static bool ValidRay(int32_t ray) { return ray >= 0 && ray < kMaxRays; }
    // Lets go of the controller node and the rays on the body (the node's
    // last force would otherwise go on acting).
    void Detach();
    // Logs the springs and damping the step will cap.
    void ReportStiffness() const;
    void SimulateVehicle(int32_t ray, VECTOR3& force, VECTOR3& torque, const RigidBody& body);
    // The drive's share left at the car's speed along the push (1 while the
    // push brakes the car).
    float TopSpeedFade(float sign) const;
    void PoseBodies(float dt, int32_t difficulty);
    void ShowBrakeLights(bool on);
    void ShowReverseLights(bool reversing);
    void UpdateSounds();
    VECTOR3 BodyRow(int row) const;

    CPGameObject* m_owner;
    CarParams m_params;
    uint8_t m_primaryBodyShown = 1;
    float m_tumbleAngle = 0.0f;
    float m_tumbleRate = 0.0f;
    uint8_t m_crashed = 0;
    float m_crashTime = 0.0f;
    float m_rollTarget = 0.0f;
    float m_crashRoll = 0.0f;
    float m_steerLean = 0.0f;
    uint8_t m_stopPitched = 0;
    uint8_t m_boostPitched = 0;
    float m_brakeDrag = 0.0f;
    float m_lean = 0.0f;
    float m_pitch = 0.0f;
    Sensor* m_wheelSensors[kMaxRays] = {};
    uint8_t m_isPlayer = 0;
    uint8_t m_stopLights = 0;
    uint8_t m_rearLights = 0;
    uint8_t m_handbrake = 0;
    uint8_t m_locked = 0;
    VECTOR3 m_lastDust[kMaxRays];
    float m_rollAngle[kMaxRays] = {};
    float m_rollSpeed[kMaxRays] = {};
    uint8_t m_wheelContact[kMaxRays] = {};
    CPGameObject* m_wheels[kMaxRays] = {};
    float m_slideState = 0.0f;
    int32_t m_lastSoundFrame = 0;
    CarSound m_slamSound;
    CarSound m_mainSound;
    CarSound m_vizgSound;
    CarSound m_stopSound;
    MATRIX m_bodyMatrix;
    MATRIX m_bodyInverse;
    float m_boostCapacity = 100.0f;
    float m_boost = 0.0f;
    float m_drive = 0.0f;
    float m_steering = 0.0f;
    VECTOR3 m_steerDir;
    float m_speed = 0.0f;
    VECTOR3 m_velocity;
    VECTOR3 m_boostForce;
    float m_soundTimer = 0.0f;
    float m_enginePitch = 0.0f;
    // Half the mass one ray carries: the side grip of a small sideways slide
    // is this over the sub-step time, times the slide speed, so that it takes
    // away half the slide in one sub-step and never turns it round (a fixed
    // push flips the slide's sign every sub-step and makes a standing car
    // shiver).
    float m_gripMassShare = 0.0f;
    float m_subStepTime = 1.0f / 60.0f;

    // The children the car turns, shows and hides (null when missing).
    CPGameObject* m_backlights = nullptr;
    CPGameObject* m_backlights2 = nullptr;
    CPGameObject* m_backlights01 = nullptr;
    CPGameObject* m_backlights201 = nullptr;
    CPGameObject* m_reverseOff = nullptr;
    CPGameObject* m_reverseOn = nullptr;
    CPGameObject* m_bike = nullptr;
    CPGameObject* m_bike01 = nullptr;
    CPGameObject* m_tumbler = nullptr;
    CPGameObject* m_wheelMeshes[4] = {}; // "w0_", "w0_01", "w2_", "w2_01"

    RigidBody* m_body = nullptr;
    ControllerNode* m_node = nullptr;
};
