#pragma once
// The level's chase camera. It owns two views: the main view (the renderer's
// current camera, far plane from the setting distance) and the second view
// (far plane 2000, the one the sky and the shadows are drawn with); both get
// the same pose. The level makes it at load, owns it and drives it every
// frame of the race in three calls:
//   Feed    reads the followed participant (pose, speed, velocity, crash,
//           steering lean), sets the point and the distance to chase and
//           places the 3D sound listener at the eye;
//   Aim     takes the yaw the camera turns to, or the fixed view of camera
//           set 2, once the race has found the track direction;
//   Update  eases distance, field of view, pitch and yaw, adds the crash sway
//           and the pause orbit and writes eye, look-at and up into both views.
// A paused game (time scale 0) orbits the car at one radian per real second.
//
// The eye sits behind the car: the pitch tips the up axis back over the car
// and the yaw turns it round, so a car heading along +x is seen from -x.
// Speed tips the camera by at most 5 degrees and pulls it in to no less
// than half its distance.
//
// Bad set values never reach the views: a divisor of 0 switches its speed
// term off (reported once), and a pose that comes out not finite is dropped
// and the camera keeps its last good one (reported once).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "platform/gfx/math/Math3D.h"
#include "render/Camera.h"

class IPParticipant;

// What the race hands the camera every frame besides the participant it
// follows: the active set's values and the race's state.
struct ChaseFeed
{
    int32_t cameraSet = 0; // 0 and 1 chase, 2 is the fixed view
    float distance = 7.0f;
    float height = 2.0f;
    float viewAngle = 0.0f; // the base pitch, radians
    float angleDivisor = 0.0f;
    float distanceDivisor = 0.0f;
    // Set 2's eye: this far ahead along the car's forward axis and this high
    // along its up axis ("camera3").
    float fixedDistance = 0.0f;
    float fixedHeight = 0.0f;
    // The demonstration views: 0 chase, 1 low and far orbit, 2 from ahead.
    int32_t rollingView = 0;
    float sideSign = 1.0f;
    // Real seconds since the demonstration view last changed (also the pause
    // orbit's angle).
    float realTime = 0.0f;
    bool raceEnded = false;
    // The direction angle of the centre-path piece nearest the car.
    float trackDirection = 0.0f;
};

class CPCamera : public IPMMObject
{
public:
    static constexpr float kSecondViewFar = 2000.0f;
    static constexpr float kInitialYaw = -1.5707964f;

    // Both views with field of view 0 and near plane 1; the main view
    // becomes the renderer's current camera.
    CPCamera();
    // The current camera is cleared when it is one of these views, and the
    // render passes given a view lose it.
    ~CPCamera() override;
    CPCamera(const CPCamera&) = delete;
    CPCamera& operator=(const CPCamera&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCamera"; }

    // --- the frame ---
    void Feed(const IPParticipant& target, const ChaseFeed& feed);
    void Aim(const ChaseFeed& feed);
    void Update();

    // --- what the level, the race and the scripts set ---
    // The distance eased to; the current one jumps there while it is 0.
    void SetDistance(float distance);
    void SetBasePitch(float pitch);
    void SetYaw(float yaw);
    // Wrapped into [0, 2 pi].
    void SetYawMark(float angle);
    // The next Update turns to the yaw at once instead of easing (a respawn).
    void SetSnapFlag() { m_state.snap = true; }
    void SetTargetPoint(const VECTOR3& point);
    // Degrees. A camera whose field of view is still 0 takes it at once.
    void SetFOV(float degrees);
    void SetFixedViewOn(bool on);
    void SetFixedView(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up);
    bool IsChanged() const { return m_state.changed; }
    void SetChanged(bool changed) { m_state.changed = changed; }

    // Gives the view to a render pass of the renderer.
    void AssignMainViewToPass(int pass);
    void AssignSecondViewToPass(int pass);

    // --- what it holds ---
    CPPerspectiveCamera* GetMainView() const { return m_mainView.get(); }
    CPPerspectiveCamera* GetSecondView() const { return m_secondView.get(); }
    VECTOR3 GetEyePosition() const { return m_mainView->GetEye(); }
    float GetYaw() const { return m_state.yaw; }
    float GetYawMark() const { return m_state.yawMark; }
    float GetSmoothedYaw() const { return m_state.smoothedYaw; }
    float GetBasePitch() const { return m_state.basePitch; }
    float GetPitchOffset() const { return m_state.pitchOffset; }
    float GetDistance() const { return m_state.distance; }
    float GetTargetDistance() const { return m_state.targetDistance; }
    float GetFieldOfView() const { return m_state.fieldOfView; }
    float GetTargetFieldOfView() const { return m_state.targetFieldOfView; }
    const VECTOR3& GetTargetPoint() const { return m_state.targetPoint; }
    const VECTOR3& GetRightVector() const { return m_state.rightVector; }
    const VECTOR3& GetSwayOffset() const { return m_state.swayOffset; }
    float GetSwayAmplitude() const { return m_state.swayAmplitude; }
    bool IsFixedViewOn() const { return m_state.fixedView; }
    const VECTOR3& GetFixedEye() const { return m_state.fixedEye; }
    const VECTOR3& GetFixedLookAt() const { return m_state.fixedLookAt; }
    const VECTOR3& GetFixedUp() const { return m_state.fixedUp; }
    // The length of the followed participant's velocity (0 below 0.001).
    float GetSpeed() const { return m_state.speed; }
    // The followed participant as the last Feed saw it: its heading angle,
    // its forward direction on the ground (normalised, z 0), its forward and
    // up axes and its position.
    float GetTargetYaw() const { return m_state.targetYaw; }
    const VECTOR3& GetTargetHeading() const { return m_state.heading; }
    const VECTOR3& GetTargetForward() const { return m_state.forward; }
    const VECTOR3& GetTargetUp() const { return m_state.up; }
    const VECTOR3& GetTargetPosition() const { return m_state.targetPosition; }

private:
    // Everything the frame eases and reads, kept together so that a frame
    // that goes wrong can be undone whole.
    struct State
    {
        VECTOR3 rightVector;
        float steeringSwing = 0.0f;
        float distance = 0.0f;
        float targetDistance = 0.0f;
        float yaw = kInitialYaw;
        float yawMark = 0.0f;
        float basePitch = 0.0f;
        bool changed = true;
        float fieldOfView = 0.0f;
        float targetFieldOfView = 0.0f;
        VECTOR3 targetPoint;
        bool fixedView = false;
        VECTOR3 swayTarget, swayOffset;
        float swayAmplitude = 0.0f;
        float angleDivisor = 0.0f;
        float previousSpeed = 0.0f;
        float speed = 0.0f;
        float swayPitch = 0.0f;
        float distanceDivisor = 0.0f;
        VECTOR3 fixedLookAt, fixedEye, fixedUp;
        float carPitch = 0.0f;
        float pitchOffset = 0.0f;
        float smoothedYaw = 0.0f;
        bool snap = false;

        // From the last Feed and Aim.
        float targetYaw = 0.0f;
        VECTOR3 heading{1.0f, 0.0f, 0.0f};
        VECTOR3 forward{0.0f, -1.0f, 0.0f};
        VECTOR3 up{0.0f, 0.0f, 1.0f};
        VECTOR3 targetPosition;
        VECTOR3 velocity;
        bool crashed = false;
        float timeSinceCrash = 0.0f;
        float steeringLean = 0.0f;
        bool raceEnded = false;
        float trackDirection = 0.0f;
        float realTime = 0.0f;
    };

    void PlaceListener() const;
    void StepSway(float dt);
    // value / divisor, or 0 when the divisor is 0 (reported once per kind).
    float Divide(float value, float divisor, bool& reported, const char* attribute);
    void WriteViews(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up);
    bool IsFinite() const;
    // Undoes the frame: its values came out not finite (reported once).
    void KeepLastPose();

    std::unique_ptr<CPPerspectiveCamera> m_mainView;
    std::unique_ptr<CPPerspectiveCamera> m_secondView;
    State m_state;
    State m_lastGood;
    std::vector<int> m_passes;
    bool m_angleDivisorReported = false;
    bool m_distanceDivisorReported = false;
    bool m_rollingDistanceReported = false;
    bool m_notFiniteReported = false;
};
