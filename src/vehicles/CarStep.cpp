// The driving step: once per physics sub-step, every ground ray is a spring
// and damper along the ground's normal with a sideways grip, and pushes the
// car along the ground with the drive; then the drag, the boost and the
// brakes, and the pose of the visible body.
#include <algorithm>
#include <cmath>

#include "core/Settings.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/Sensor.h"
#include "render/Render.h"
#include "scene/GameObject.h"
#include "vehicles/Car.h"
#include "vehicles/CarSurroundings.h"

namespace
{
constexpr GfxColor kDebugRayColour = 0xffff00ff;

inline float Dot(const VECTOR3& a, const VECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b)
{
    return VECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline VECTOR3 Normalised(const VECTOR3& v)
{
    const float sq = Dot(v, v);
    return sq < 1e-12f ? VECTOR3() : v * (1.0f / std::sqrt(sq));
}

// The rotation part of a row-vector matrix applied to a body-frame vector.
inline VECTOR3 ToWorld(const MATRIX& m, const VECTOR3& v)
{
    return VECTOR3(v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
                   v.x * m._13 + v.y * m._23 + v.z * m._33);
}

// Transposed rotation, translation -p R^T.
MATRIX RigidInverse(const MATRIX& m)
{
    MATRIX out(m._11, m._21, m._31, 0.0f, m._12, m._22, m._32, 0.0f, m._13, m._23, m._33, 0.0f, 0.0f, 0.0f, 0.0f,
               1.0f);
    const VECTOR3 p(m._41, m._42, m._43);
    out._41 = -(p.x * m._11 + p.y * m._12 + p.z * m._13);
    out._42 = -(p.x * m._21 + p.y * m._22 + p.z * m._23);
    out._43 = -(p.x * m._31 + p.y * m._32 + p.z * m._33);
    return out;
}

// RotationX(x) x RotationY(y) (first about x, then about y), as a quaternion.
QUATERNION XThenY(float x, float y)
{
    const QUATERNION qx(std::sin(0.5f * x), 0.0f, 0.0f, std::cos(0.5f * x));
    const QUATERNION qy(0.0f, std::sin(0.5f * y), 0.0f, std::cos(0.5f * y));
    QUATERNION q;
    QuaternionMultiply(&q, &qx, &qy);
    return q;
}

// The pose copy after the physics steps brings the owner's whole tree up
// to date once a frame, so a posed part is only marked here.
void Pose(CPGameObject* object, const QUATERNION& q) { object->SetOrientation(q); }
}

void CPCar::Step(ControllerNode* node, float dt)
{
    RigidBody* body = node ? node->GetBody() : nullptr;
    if (!body || !(dt > 0.0f))
        return;
    m_subStepTime = dt;
    const int32_t difficulty = cam_speed;

    // 1. The hand-brake slide comes at once and goes at 3 a second.
    if (m_rearLights && m_handbrake)
        m_slideState = m_params.slide;
    else
        m_slideState = std::max(0.0f, m_slideState - 3.0f * dt);

    // 2.-4.
    m_bodyMatrix = body->GetTransform();
    m_bodyInverse = RigidInverse(m_bodyMatrix);
    for (uint8_t& contact : m_wheelContact)
        contact = 0;
    VECTOR3 force, torque;
    m_velocity = body->GetLinearVelocity();
    const float speedSq = Dot(m_velocity, m_velocity);
    m_speed = speedSq < 1e-6f ? 0.0f : std::sqrt(speedSq);

    // 5. The front wheels' rolling line: less lock at speed, counter-steer
    // while a hand-brake slide spins the car.
    float f = 1.0f;
    if (m_slideState == 0.0f)
        f = 1.0f - std::min(0.025f * m_speed, 0.9f);
    float a = f * m_steering;
    if (m_slideState == m_params.slide && std::fabs(body->GetAngularMomentum().z) > 4.0f)
        a = -f * m_steering;
    VECTOR3 steer = BodyRow(0) * std::sin(a) + BodyRow(1) * std::cos(a);
    steer.z = 0.0f;
    const float steerSq = Dot(steer, steer);
    m_steerDir = steerSq < 1e-6f ? VECTOR3() : steer * (1.0f / std::sqrt(steerSq));

    // 6. A crashed car loses its drive.
    if (m_crashed) {
        m_drive = difficulty == 3 ? m_drive * (1.0f - dt) : 0.0f;
        m_crashTime += dt;
    }

    // 7.-8.
    const int32_t count = std::min(m_params.wheelCount, kMaxRays);
    for (int32_t i = 0; i < count; ++i)
        SimulateVehicle(i, force, torque, *body);
    for (int32_t i = 0; i < count; ++i)
        UpdateWheels(i, dt, m_velocity);

    // 9. Drag along the car's axis.
    const VECTOR3 back = BodyRow(1);
    force += back * (-0.5f * Dot(m_velocity, back));

    // 10.-14.
    PoseBodies(dt, difficulty);

    // 15. The boost pushes forward while the nose is up, fading out at 100 km/h.
    m_boostForce = VECTOR3();
    if (m_boostPitched) {
        const VECTOR3 ahead = Normalised(-back);
        const float g = std::max(0.0f, (kBoostTopSpeed - m_speed) * 20.0f);
        m_boostForce = ahead * (g * m_params.accelFront * m_boost * dt);
    }

    // 16. Brake drag, smoothed.
    VECTOR3 brake;
    const float vy = Dot(body->GetLinearVelocity(), back);
    if (m_stopPitched) {
        m_brakeDrag += 0.1f * dt * (2.0f * vy - m_brakeDrag);
        brake = back * -m_brakeDrag;
    } else if (m_rearLights && !m_handbrake) {
        m_brakeDrag += 0.05f * dt * (0.5f * vy - m_brakeDrag);
        brake = back * -m_brakeDrag;
    }

    // 17.-18.
    m_steerLean = m_slideState > 0.0f ? -2.0f * m_steering : -m_steering;
    node->SetForce(force + m_boostForce + brake);
    node->SetTorque(torque);

    // 19.
    m_soundTimer += dt;
    UpdateSounds();
}

void CPCar::SimulateVehicle(int32_t ray, VECTOR3& force, VECTOR3& torque, const RigidBody& body)
{
    const Sensor* sensor = m_wheelSensors[ray];
    if (!sensor)
        return;
    const bool front = ray < 2;
    const float depth = sensor->GetHitValue();
    if (!(depth > 0.0f))
        return;
    VECTOR3 n = sensor->GetHitNormal();
    if (n.z < 0.0f)
        n = -n;
    const VECTOR3& hit = sensor->GetHitPoint();
    const VECTOR3& centre = body.GetPosition();
    const VECTOR3 origin = ToWorld(m_bodyMatrix, sensor->GetOrigin());
    if (m_params.debug)
        if (CPRender* render = GetRender())
            render->AddDebugLine(origin + centre, hit, kDebugRayColour);
    m_wheelContact[ray] = 1;

    // Spring and damper along the ground's normal, no stiffer than the
    // sub-step can carry (a stiffer one would throw the car off).
    const float share = 2.0f * m_gripMassShare / m_subStepTime;
    const float k = std::min(front ? m_params.springFront : m_params.springRear, share / m_subStepTime);
    const float damping = std::min(m_params.damping, share);
    const VECTOR3 spring = n * (k * depth);
    const VECTOR3 damper = n * (-damping * Dot(body.GetPointVelocity(origin), n));
    force += spring + damper;
    torque += Cross(origin, spring + damper);

    // The ground contact and its speed under the wheel.
    const VECTOR3 contact = hit - centre;
    const VECTOR3 vc = body.GetPointVelocity(contact);
    const VECTOR3 back = BodyRow(1);
    m_rollSpeed[ray] = -Dot(vc, back);

    // Side grip: a push of fixed size against the sideways slide, softened
    // for slides too small to need it.
    const VECTOR3 vt = vc - n * Dot(vc, n);
    const VECTOR3& along = front ? m_steerDir : back;
    const VECTOR3 u = vt - along * Dot(vt, along);
    const float slideSq = Dot(u, u);
    if (slideSq > 1e-12f) {
        float mu = front ? m_params.frictionFront : m_params.frictionBack;
        if (m_locked)
            mu *= 0.1f;
        const float slip = std::sqrt(slideSq);
        float push = std::min(mu, m_gripMassShare / m_subStepTime * slip) / slip;
        if (!front && m_isPlayer)
            push *= 1.0f - m_slideState;
        const VECTOR3 grip(-u.x * push, -u.y * push, 0.0f);
        force += grip;
        torque += Cross(contact, grip);
    }

    // An undriven car rolls to a stop and then stands: each wheel on the
    // ground brakes its rolling with up to the brake force, softened like
    // the grip for rolling too slow to need it.
    if ((m_drive == 0.0f || m_locked) && m_params.brake > 0.0f) {
        const float rolling = Dot(vt, along);
        const float speed = std::fabs(rolling);
        if (speed > 1e-6f) {
            const float push = std::min(m_params.brake, m_gripMassShare / m_subStepTime * speed);
            const VECTOR3 held = along * (rolling > 0.0f ? -push : push);
            const VECTOR3 brake(held.x, held.y, 0.0f);
            force += brake;
            torque += Cross(contact, brake);
        }
    }

    // A locked car brakes in proportion to its speed.
    if (m_locked) {
        const VECTOR3 pushed = (front ? -m_steerDir : -back) * (2.0f * Dot(vc, back));
        force += pushed;
        torque += Cross(contact, pushed * m_params.inertionPitch);
        return;
    }

    // Drive along the front wheels' line, or along the ground under the rear
    // wheels (the normal turned a quarter about the body's x axis); harder
    // up a slope.
    if (m_drive == 0.0f)
        return;
    VECTOR3 d;
    if (front) {
        d = Normalised(-m_steerDir);
    } else {
        const VECTOR3 x = BodyRow(0);
        d = Cross(x, n) + x * Dot(x, n);
    }
    const VECTOR3 dUnit = Normalised(d);
    const VECTOR3 level = Normalised(VECTOR3(dUnit.x, dUnit.y, 0.0f));
    const float slope = std::acos(std::clamp(Dot(dUnit, level), -1.0f, 1.0f));
    const float sign = m_drive > 0.0f ? 1.0f : -1.0f;
    const float acc = sign > 0.0f ? m_params.accelFront : m_params.accelBack;
    const float m = std::min(std::fabs(m_drive) / 3.0f, 1.0f);
    const float slow = m_isPlayer ? 1.0f - std::min(0.1f * GetCarSurroundings().GetOffRoadDistance(), 0.7f) : 1.0f;
    const VECTOR3 drive = d * ((1.0f + 5.0f * std::fabs(slope)) * sign * m * acc * slow * TopSpeedFade(sign));
    force += drive;
    torque += Cross(contact, drive);
}

float CPCar::TopSpeedFade(float sign) const
{
    const float along = sign * GetForwardSpeed();
    const float limit = sign > 0.0f ? m_params.maxFrontSpeed : m_params.maxRearSpeed;
    if (!(along > 0.0f) || !(limit > 0.0f))
        return 1.0f;
    return std::max(0.0f, 1.0f - along / limit);
}

void CPCar::PoseBodies(float dt, int32_t difficulty)
{
    // 10. The stop rears the car onto its nose, the boost lifts it; past the
    // level the other body is shown.
    CPGameObject* shown = m_bike;
    CPGameObject* other = m_bike01;
    m_primaryBodyShown = 1;
    m_stopPitched = 0;
    m_boostPitched = 0;
    if (m_stopLights) {
        m_boost = 0.0f;
        m_pitch += 2.0f * dt * (0.5f - m_pitch);
        if (m_pitch < 0.0f) {
            m_brakeDrag = 0.0f;
        } else {
            m_stopPitched = 1;
            std::swap(shown, other);
            m_primaryBodyShown = 0;
        }
    } else {
        m_pitch += 2.0f * dt * (-0.5f * m_boost - m_pitch);
        if (m_pitch > 0.0f) {
            std::swap(shown, other);
            m_primaryBodyShown = 0;
        } else if (m_boost > 0.0f) {
            m_boostPitched = 1;
        }
    }

    // 11. Lean into the turn; a crash at difficulty 3 rolls and tumbles.
    const bool rolling = m_crashed && difficulty == 3;
    if (rolling) {
        m_lean += -3.0f * dt * m_lean;
        m_crashRoll += 3.0f * dt * (m_rollTarget - m_crashRoll);
        m_tumbleAngle += 0.1f * dt * m_speed * m_tumbleRate;
    } else {
        const float k = m_stopPitched ? 1.0f : 2.0f;
        m_lean += dt * (-k * m_steering - m_lean);
    }

    // 12.
    if (shown) {
        shown->SetVisible(1);
        Pose(shown, XThenY(m_pitch, m_lean));
    }
    if (other)
        other->SetVisible(0);

    // 13.
    if (m_rearLights)
        SetRearLights(true, m_handbrake != 0);
    else
        SetStopLights(m_stopLights != 0);

    // 14.
    if (m_tumbler)
        Pose(m_tumbler, XThenY(m_tumbleAngle, m_crashRoll));
}
