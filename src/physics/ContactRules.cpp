#include "physics/ContactRules.h"

#include <cmath>

#include "core/Settings.h"
#include "physics/CarHook.h"
#include "physics/Physics.h"
#include "physics/engine/ContactReport.h"
#include "physics/engine/PhysicsBody.h"
#include "scene/GameObject.h"

namespace
{
constexpr float kHalfPi = 1.5707964f;
// Shorter horizontal vectors have no direction to compare.
constexpr float kShortest = 1e-6f;
// A wall is a contact whose normal leans further than this from the vertical.
constexpr float kWallNormalZ = 0.5f;
constexpr float kCrashSpeed = 12.0f;

// The participant whose body this is, when it has a car.
CPGameObject* ParticipantOf(const PhysicsBody* body)
{
    if (!body)
        return nullptr;
    auto* object = static_cast<CPGameObject*>(body->GetUserData());
    return object && GetCarHook().HasCar(object) ? object : nullptr;
}

float HorizontalLength(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Car against car: the one driving into the other crashes. B crashes when
// its heading points at A (less than a right angle off the line from B to
// A); otherwise A crashes. Without a direction to compare, A crashes, as a
// right angle would give.
void CarAgainstCar(CPGameObject* a, CPGameObject* b)
{
    IPCarHook& cars = GetCarHook();
    if (cars.HasCrashed(a) || cars.HasCrashed(b))
        return;
    VECTOR3 d = a->GetPosition() - b->GetPosition();
    d.z = 0.0f;
    MATRIX turn;
    MatrixRotationQuaternion(&turn, &b->GetOrientation());
    const VECTOR3 ahead(0.0f, -1.0f, 0.0f);
    VECTOR3 h;
    Vec3TransformNormal(&h, &ahead, &turn);
    h.z = 0.0f;
    float angle = kHalfPi;
    const float dLength = HorizontalLength(d), hLength = HorizontalLength(h);
    if (dLength >= kShortest && hLength >= kShortest && std::isfinite(dLength) && std::isfinite(hLength)) {
        float cosine = (d.x * h.x + d.y * h.y) / (dLength * hLength);
        cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
        angle = std::acos(cosine);
    }
    if (std::fabs(angle) < kHalfPi)
        cars.Crash(b);
    else
        cars.Crash(a);
}

// The player's car crashes into a wall at speed on the hardest difficulty.
void CarAgainstLevel(CPGameObject* a, const ContactReport& report)
{
    IPCarHook& cars = GetCarHook();
    if (cam_speed != 3 || !cars.IsLevelPlayer(a) || !(std::fabs(report.normal.z) < kWallNormalZ))
        return;
    const VECTOR3 velocity = cars.GetVelocity(a);
    if (Vec3Length(&velocity) > kCrashSpeed)
        cars.Crash(a);
}
}

void ApplyContactRules(ContactReport* report)
{
    if (!report || report->materialA != CPPhysics::kCarMaterial)
        return;
    CPGameObject* a = ParticipantOf(report->bodyA);
    if (!a)
        return;
    if (report->materialB == CPPhysics::kCarMaterial) {
        if (cam_speed < 2)
            return;
        if (CPGameObject* b = ParticipantOf(report->bodyB))
            CarAgainstCar(a, b);
    } else if (report->materialB == CPPhysics::kRoadMaterial) {
        CarAgainstLevel(a, *report);
    }
}
