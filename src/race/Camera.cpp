#include "race/Camera.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "core/StringUtils.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "render/Render.h"
#include "sound/Audio.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = 0.017453292f;
// The longest frame the easing follows: a stall does not throw the camera.
constexpr float kLongestStep = 0.1f;
// The speed tips the camera by at most 5 degrees either way: unbounded, a
// car at racing speed would swing the eye round under the car.
constexpr float kMostSpeedPitch = 0.08726647f;
// After the race the camera looks at the car from three eighths of a turn
// off the track direction.
constexpr float kEndTurn = 2.3561945f;
// The hardest difficulty: crashes roll the car over and shake the camera.
constexpr int kHardDifficulty = 3;

VECTOR3 Turn(const VECTOR3& v, const MATRIX& m)
{
    VECTOR3 out;
    Vec3TransformNormal(&out, &v, &m);
    return out;
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const VECTOR3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

} // namespace

CPCamera::CPCamera()
    : m_mainView(std::make_unique<CPPerspectiveCamera>()), m_secondView(std::make_unique<CPPerspectiveCamera>())
{
    for (CPPerspectiveCamera* view : {m_mainView.get(), m_secondView.get()}) {
        view->SetFieldOfView(0.0f);
        view->SetNearPlane(1.0f);
    }
    m_mainView->SetFarPlane(float(::distance));
    m_secondView->SetFarPlane(kSecondViewFar);
    SetCurrentCamera(m_mainView.get());
    m_lastGood = m_state;
}

CPCamera::~CPCamera()
{
    if (GetCurrentCamera() == m_mainView.get() || GetCurrentCamera() == m_secondView.get())
        SetCurrentCamera(nullptr);
    if (CPRender* render = GetRender())
        for (int pass : m_passes)
            render->SetPassCamera(pass, nullptr);
}

// --- setters ---

void CPCamera::SetDistance(float distance)
{
    m_state.targetDistance = distance;
    if (m_state.distance == 0.0f)
        m_state.distance = distance;
    m_state.changed = true;
}

void CPCamera::SetBasePitch(float pitch)
{
    m_state.basePitch = pitch;
    m_state.changed = true;
}

void CPCamera::SetYaw(float yaw)
{
    m_state.yaw = yaw;
    m_state.changed = true;
}

void CPCamera::SetYawMark(float angle)
{
    if (Finite(angle)) {
        while (angle < 0.0f)
            angle += kTwoPi;
        while (angle > kTwoPi)
            angle -= kTwoPi;
    }
    m_state.yawMark = angle;
    m_state.changed = true;
}

void CPCamera::SetTargetPoint(const VECTOR3& point)
{
    m_state.targetPoint = point;
    m_state.changed = true;
}

void CPCamera::SetFOV(float degrees)
{
    m_state.targetFieldOfView = degrees;
    m_state.changed = true;
    if (m_state.fieldOfView == 0.0f && Finite(degrees)) {
        m_state.fieldOfView = degrees;
        m_mainView->SetFieldOfView(degrees * kDegreesToRadians);
        m_secondView->SetFieldOfView(degrees * kDegreesToRadians);
    }
}

void CPCamera::SetFixedViewOn(bool on)
{
    m_state.fixedView = on;
    m_state.changed = true;
}

void CPCamera::SetFixedView(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up)
{
    m_state.fixedEye = eye;
    m_state.fixedLookAt = lookAt;
    m_state.fixedUp = up;
    m_state.changed = true;
}

void CPCamera::AssignMainViewToPass(int pass)
{
    if (CPRender* render = GetRender()) {
        render->SetPassCamera(pass, m_mainView.get());
        m_passes.push_back(pass);
    }
}

void CPCamera::AssignSecondViewToPass(int pass)
{
    if (CPRender* render = GetRender()) {
        render->SetPassCamera(pass, m_secondView.get());
        m_passes.push_back(pass);
    }
}

// --- the frame ---

float CPCamera::Divide(float value, float divisor, bool& reported, const char* attribute)
{
    if (divisor != 0.0f)
        return value / divisor;
    if (!reported) {
        GetMessageLog()->Print(0, "Chase camera: the camera set's %s is 0; its speed term is off\n", attribute);
        reported = true;
    }
    return 0.0f;
}

void CPCamera::Feed(const IPParticipant& target, const ChaseFeed& feed)
{
    State& s = m_state;
    MATRIX rotation;
    MatrixRotationQuaternion(&rotation, &target.GetOrientation());
    s.forward = ForwardDirection(target.GetOrientation());
    s.up = Turn(VECTOR3(0.0f, 0.0f, 1.0f), rotation);
    s.carPitch = std::fabs(ClampedAcos(s.forward.z)) - kHalfPi;
    s.targetPosition = target.GetPosition();
    s.targetYaw = GroundHeading(target.GetOrientation());
    VECTOR3 ground(s.forward.x, s.forward.y, 0.0f);
    if (Vec3LengthSq(&ground) > 1.0e-12f)
        Vec3Normalize(&s.heading, &ground);

    s.crashed = target.IsCarCrashed();
    s.timeSinceCrash = target.GetTimeSinceCrash();
    s.steeringLean = target.GetSteeringLean();
    const float carSpeed = target.GetCarSpeed();

    s.angleDivisor = feed.angleDivisor;
    s.basePitch = feed.viewAngle;
    const float k = s.crashed && cam_speed == kHardDifficulty ? 1.5f : 1.0f;
    const float d = feed.distance;
    if (feed.rollingView == 1) {
        s.targetPoint = s.targetPosition + VECTOR3(0.0f, 0.0f, feed.height * 0.6666667f);
        s.targetDistance = k * d + Divide(carSpeed, k * d, m_rollingDistanceReported, "distance");
    } else if (feed.cameraSet == 0 || feed.cameraSet == 1) {
        s.distanceDivisor = feed.distanceDivisor;
        s.targetDistance = k * d;
        s.targetPoint = s.targetPosition + VECTOR3(0.0f, 0.0f, feed.height);
    }
    if (s.distance == 0.0f)
        s.distance = s.targetDistance;

    s.velocity = target.GetVelocity();
    const float speedSquared = Vec3LengthSq(&s.velocity);
    s.speed = speedSquared < 0.000001f ? 0.0f : std::sqrt(speedSquared);
    s.changed = true;
    PlaceListener();
}

void CPCamera::PlaceListener() const
{
    CNAudio* audio = GetAudio();
    if (!audio)
        return;
    const VECTOR3 eye = m_mainView->GetEye();
    VECTOR3 toTarget = m_state.targetPosition - eye;
    toTarget.z = 0.0f;
    VECTOR3 front = m_state.heading;
    if (Vec3LengthSq(&toTarget) > 1.0e-12f)
        Vec3Normalize(&front, &toTarget);
    const VECTOR3 velocity = Finite(m_state.velocity) ? m_state.velocity : VECTOR3();
    if (!Finite(front) || !Finite(eye))
        return;
    audio->SetListener(VECTOR3(0.0f, 0.0f, 1.0f), front, eye, velocity);
}

void CPCamera::Aim(const ChaseFeed& feed)
{
    State& s = m_state;
    s.raceEnded = feed.raceEnded;
    s.trackDirection = feed.trackDirection;
    s.realTime = feed.realTime;
    if (feed.cameraSet == 0 || feed.cameraSet == 1) {
        if (feed.rollingView == 1)
            SetYaw(feed.sideSign * feed.realTime * 0.3f);
        else
            SetYawMark(feed.rollingView == 2 ? s.targetYaw - kPi : s.targetYaw);
    } else if (feed.cameraSet == 2) {
        const VECTOR3 eye = s.targetPosition + s.up * feed.fixedHeight + s.forward * feed.fixedDistance;
        SetFixedView(eye, eye + s.forward, s.up);
    }
}

void CPCamera::StepSway(float dt)
{
    State& s = m_state;
    if (!s.crashed) {
        s.swayOffset = VECTOR3();
        return;
    }
    if (cam_speed != kHardDifficulty) {
        const float c = s.timeSinceCrash;
        s.swayOffset = s.rightVector * ((3.0f - c) * g_DeltaTime * 0.5f * std::sin(c * 30.0f));
        return;
    }
    // The hard crash: the look-at point wanders between random goals while
    // the speed changes sharply, and settles as it steadies.
    if (s.speed <= s.swayAmplitude)
        s.swayAmplitude = 0.0f;
    else if (std::fabs(s.speed - s.previousSpeed) > 3.0f * dt)
        s.swayAmplitude += (s.speed - s.swayAmplitude) * dt;
    else
        s.swayAmplitude += -s.swayAmplitude * dt;
    s.previousSpeed = s.speed;
    s.swayPitch += (s.swayAmplitude - s.swayPitch) * dt;

    float step = dt * s.swayAmplitude;
    const VECTOR3 goal = s.swayTarget;
    VECTOR3 toGoal = goal - s.swayOffset;
    const float left = Vec3Length(&toGoal);
    if (left < step) {
        step = left;
        const float scale = s.swayAmplitude * 0.001f;
        s.swayTarget.x = (2.0f * float(Rand()) / 32767.0f - 1.0f) * scale;
        s.swayTarget.y = (2.0f * float(Rand()) / 32767.0f - 1.0f) * scale;
        s.swayTarget.z = (2.0f * float(Rand()) / 32767.0f - 1.0f) * scale;
    }
    if (left > 0.0f)
        s.swayOffset += toGoal * (1.8f * step / left);
}

void CPCamera::Update()
{
    State& s = m_state;
    if (s.fixedView) {
        if (!s.changed)
            return;
        if (!Finite(s.fixedEye) || !Finite(s.fixedLookAt) || !Finite(s.fixedUp))
            return KeepLastPose();
        WriteViews(s.fixedEye, s.fixedLookAt, s.fixedUp);
        m_lastGood = m_state;
        return;
    }
    if (!s.changed && s.yaw == s.yawMark)
        return;

    const float dt = std::min(g_DeltaTime, kLongestStep);

    s.fieldOfView += 2.0f * (s.targetFieldOfView - s.fieldOfView) * dt;
    s.distance += 2.0f * (s.targetDistance - s.distance) * dt;

    const float speedPitch = std::clamp(Divide(s.speed, s.angleDivisor, m_angleDivisorReported, "angle_div") * 5.0f,
                                        -kMostSpeedPitch, kMostSpeedPitch);
    s.pitchOffset += ((s.carPitch - speedPitch) - s.pitchOffset) * dt * 5.0f;

    s.yaw = std::fabs(ClampedAcos(s.heading.x));
    if (s.heading.y < 0.0f)
        s.yaw = -s.yaw;
    s.steeringSwing += (s.steeringLean - s.steeringSwing) * dt * 6.0f;
    s.yaw += s.steeringSwing;
    if (s.yaw < 0.0f)
        s.yaw += kTwoPi;
    if (s.raceEnded || (s.crashed && cam_speed == kHardDifficulty))
        s.yaw = s.trackDirection + kEndTurn;

    if (s.snap) {
        s.smoothedYaw = s.yaw;
        s.snap = false;
    } else {
        if (s.yaw - s.smoothedYaw > kPi)
            s.smoothedYaw += kTwoPi;
        else if (s.yaw - s.smoothedYaw < -kPi)
            s.smoothedYaw -= kTwoPi;
        s.smoothedYaw += (s.yaw - s.smoothedYaw) * std::min(4.0f * dt, 1.0f);
    }

    StepSway(dt);

    // The unit vector from the target point to the eye: the up axis tipped
    // back by the pitch, then turned round behind the heading by the yaw.
    const float orbit = g_TimeScale == 0.0f ? s.realTime : 0.0f;
    const float pitch = Divide(s.swayPitch, s.angleDivisor, m_angleDivisorReported, "angle_div") +
                        (s.basePitch - kHalfPi) + s.pitchOffset;
    MATRIX tilt, turn, both;
    MatrixRotationY(&tilt, pitch);
    MatrixRotationZ(&turn, orbit + s.smoothedYaw);
    MatrixMultiply(&both, &tilt, &turn);
    const VECTOR3 toEye = Turn(VECTOR3(0.0f, 0.0f, 1.0f), both);

    // Speed pulls the camera in, down to half the distance; what is left
    // over lowers the eye instead.
    const float r = s.distance - Divide(s.speed, s.distanceDivisor, m_distanceDivisorReported, "distance_div") +
                    Divide(s.swayPitch, s.distanceDivisor, m_distanceDivisorReported, "distance_div");
    const float q = std::max(r, s.distance * 0.5f);
    VECTOR3 offset = toEye * q;
    if (q != r)
        offset.z += r - q;

    const VECTOR3 lookAt = s.targetPoint + s.swayOffset;
    const VECTOR3 eye = s.targetPoint + offset;
    const VECTOR3 worldUp(0.0f, 0.0f, 1.0f);
    VECTOR3 direction = lookAt - eye;
    Vec3Normalize(&direction, &direction);
    VECTOR3 right;
    Vec3Cross(&right, &direction, &worldUp);
    Vec3Normalize(&s.rightVector, &right);
    // The car's pitch and the speed tilt the view about its right axis.
    MATRIX lean;
    MatrixRotationAxis(&lean, &s.rightVector, -s.pitchOffset);
    const VECTOR3 turnedDirection = Turn(direction, lean);
    const VECTOR3 turnedUp = Turn(worldUp, lean);

    if (!IsFinite() || !Finite(eye) || !Finite(turnedDirection) || !Finite(turnedUp))
        return KeepLastPose();
    m_mainView->SetFieldOfView(s.fieldOfView * kDegreesToRadians);
    m_secondView->SetFieldOfView(s.fieldOfView * kDegreesToRadians);
    WriteViews(eye, eye + turnedDirection, turnedUp);
    m_lastGood = m_state;
}

void CPCamera::KeepLastPose()
{
    if (!m_notFiniteReported) {
        GetMessageLog()->Print(0, "Chase camera: the camera set's values are not finite; the camera keeps its "
                                  "last pose\n");
        m_notFiniteReported = true;
    }
    // The choice of view stays; only the values of the frame are undone.
    const bool fixedView = m_state.fixedView;
    m_state = m_lastGood;
    m_state.fixedView = fixedView;
}

void CPCamera::WriteViews(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up)
{
    for (CPPerspectiveCamera* view : {m_mainView.get(), m_secondView.get()}) {
        view->SetLookAt(eye, lookAt, up);
        view->BuildFrustum();
    }
}

bool CPCamera::IsFinite() const
{
    const State& s = m_state;
    return Finite(s.distance) && Finite(s.targetDistance) && Finite(s.fieldOfView) && Finite(s.pitchOffset) &&
           Finite(s.smoothedYaw) && Finite(s.yaw) && Finite(s.steeringSwing) && Finite(s.swayPitch) &&
           Finite(s.swayAmplitude) && Finite(s.swayOffset) && Finite(s.targetPoint) && Finite(s.basePitch);
}
