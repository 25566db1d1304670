#include "physics/engine/Rest.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RigidBody.h"
#include "physics/engine/ShapeMath.h"
#include "physics/engine/Solver.h"
#include "physics/engine/StackGroup.h"

using namespace shapemath;

namespace
{
constexpr float kHistoryLinearLimit = 2.0f;   // squared mean speed
constexpr float kHistoryAngularLimit = 1.0f;  // squared mean spin
constexpr float kWindowSpeedChange = 5.0f;
constexpr float kWindowTurnRate = 10.0f;
constexpr float kWindowSpinChange = 10.5f;
constexpr float kOnLine = 0.005f;
constexpr float kSupportsApart = 0.002f;  // squared
constexpr float kTriangleGrowth = 1.1f;

float Cross2(const VECTOR2& a, const VECTOR2& b) { return a.x * b.y - a.y * b.x; }

// Angle of the rotation q * conj(snapshot).
float TurnAngle(const QUATERNION& q, const QUATERNION& s)
{
    // Hamilton product q * conj(s), conj(s) = (-s.xyz, s.w).
    const float w = q.w * s.w + q.x * s.x + q.y * s.y + q.z * s.z;
    const float x = -q.w * s.x + q.x * s.w - q.y * s.z + q.z * s.y;
    const float y = -q.w * s.y + q.x * s.z + q.y * s.w - q.z * s.x;
    const float z = -q.w * s.z - q.x * s.y + q.y * s.x + q.z * s.w;
    const float aw = std::fabs(w);
    if (std::fabs(aw - 1.0f) <= 1e-6f || x * x + y * y + z * z < 1e-6f)
        return 0.0f;
    return 2.0f * std::acos(std::clamp(aw, -1.0f, 1.0f));
}
}  // namespace

bool IsMoving(const RigidBody& body)
{
    const float threshold = body.world ? body.world->restThreshold : 1.0f;
    return LengthSq(body.linearVelocity) + LengthSq(body.angularVelocity) >= threshold;
}

void CountStill(RigidBody& body)
{
    const int32_t step = body.world ? body.world->GetSubStepCounter() : 0;
    const float limit = kStillSpeed * kStillSpeed;
    if (LengthSq(body.linearVelocity) >= limit || LengthSq(body.angularVelocity) >= limit)
    {
        body.stillFrom = body.stillLast = -1;
        return;
    }
    if (body.stillLast != step - 1 || body.stillFrom < 0)
        body.stillFrom = step;
    body.stillLast = step;
}

bool StoodStill(const RigidBody& body)
{
    const int32_t step = body.world ? body.world->GetSubStepCounter() : 0;
    return body.stillLast == step && body.stillFrom >= 0 && step - body.stillFrom + 1 >= kStillSteps;
}

bool SupportsStillHold(RigidBody& body)
{
    return AllActiveSlots(body, [](const SupportSlot& slot) { return slot.IsValid(); });
}

bool WindowCheck(RigidBody& body)
{
    if (body.stepsSinceWake < kRestWindowSteps)
        return false;
    const float dt = body.world ? body.world->GetSubStepTime() : 0.0f;
    const float span = float(kRestWindowSteps) * dt;
    if (!(span > 0.0f))
        return false;
    const WakeSnapshot& s = body.wakeSnapshot;
    const bool disturbed = Length(body.state.position - s.position) / span > body.windowLimit ||
                           Length(body.linearVelocity - s.linearVelocity) / span > kWindowSpeedChange ||
                           TurnAngle(body.state.orientation, s.orientation) / span > kWindowTurnRate ||
                           Length(body.angularVelocity - s.angularVelocity) / span > kWindowSpinChange;
    if (disturbed)
    {
        body.ResetWindow();
        return false;
    }
    return true;
}

bool SupportsStable(RigidBody& body)
{
    StackInfo* info = GetStackInfo(body);
    if (!info || !body.stackNode || body.stackNode->noSupport)
        return false;
    if (info->supportMode != 2 && info->supportMode != 3)
        return false;
    const MATRIX frame = body.GetWorldMatrix();
    for (int i = 0; i < info->supportMode; ++i)
    {
        SupportSlot& slot = info->slots[info->usedSlots[i]];
        if (!slot.IsActive())
        {
            info->supportMode = 0;
            return false;
        }
        const VECTOR3 own = ToWorld(frame, slot.ownLocal);
        if (LengthSq(own - slot.OtherWorldPoint()) > kSupportsApart)
        {
            slot.Release();
            info->supportMode = 0;
            return false;
        }
    }
    return true;
}

bool SupportTriangleTest(const VECTOR2& a, const VECTOR2& b, const VECTOR2& c)
{
    const VECTOR2 centre((a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f);
    auto grow = [&](const VECTOR2& p) {
        return VECTOR2(centre.x + kTriangleGrowth * (p.x - centre.x), centre.y + kTriangleGrowth * (p.y - centre.y));
    };
    const VECTOR2 p[3] = {grow(a), grow(b), grow(c)};
    const float c0 = Cross2(p[0], p[1]);
    const float c1 = Cross2(p[1], p[2]);
    const float c2 = Cross2(p[2], p[0]);
    return (c0 > 0.0f && c1 > 0.0f && c2 > 0.0f) || (c0 < 0.0f && c1 < 0.0f && c2 < 0.0f);
}

namespace
{
// Whether the used support points hold the centre against the force:
// inside their (enlarged) triangle, on their line, or at the one point.
bool SupportPointsHold(const VECTOR3& force, const VECTOR3& centre, const VECTOR3* points, int32_t mode)
{
    const VECTOR3 n = force * (1.0f / Length(force));
    VECTOR3 t1, t2;
    ContactTangents(t1, t2, n);
    auto project = [&](const VECTOR3& p) { return VECTOR2(Dot(p - centre, t1), Dot(p - centre, t2)); };
    switch (mode)
    {
        case 3: return SupportTriangleTest(project(points[0]), project(points[1]), project(points[2]));
        case 2:
        {
            const VECTOR2 a = project(points[0]), b = project(points[1]);
            const VECTOR2 ab(b.x - a.x, b.y - a.y);
            const float len = std::sqrt(ab.x * ab.x + ab.y * ab.y);
            const float distance =
                len > 1e-12f ? std::fabs(Cross2(ab, VECTOR2(-a.x, -a.y))) / len : std::sqrt(a.x * a.x + a.y * a.y);
            return distance < kOnLine;
        }
        default:
        {
            const VECTOR2 a = project(points[0]);
            return std::sqrt(a.x * a.x + a.y * a.y) < kOnLine;
        }
    }
}

}  // namespace

int32_t SupportClass(RigidBody& body)
{
    const VECTOR3& f = body.totalForce;
    if (AllBelow(f, 1e-6f))
        return 3;
    StackInfo* info = GetStackInfo(body);
    if (!info)
        return 0;
    auto usable = [&](int i) {
        const SupportSlot& slot = info->slots[info->usedSlots[i]];
        return slot.IsActive() && slot.IsValid();
    };
    const int32_t mode = info->supportMode;
    switch (mode)
    {
    case 3:
        for (const SupportSlot& slot : info->slots)
            if (!slot.IsValid())
                return 0;
        break;
    case 2:
        if (!usable(0) || !usable(1))
            return 0;
        break;
    case 1:
        if (!usable(0))
            return 0;
        break;
    default:
        return 0;
    }
    // The geometry of a resting body does not change from step to step: keep
    // the answer for the force, centre and points it was worked out from.
    float inputs[3 + 3 + 3 * kSupportSlotCount];
    const VECTOR3* parts[2 + kSupportSlotCount] = {&f, &body.state.position};
    for (int i = 0; i < mode; ++i)
        parts[2 + i] = &info->slots[info->usedSlots[i]].ownWorld;
    for (int i = 0; i < 2 + mode; ++i)
    {
        inputs[3 * i] = parts[i]->x;
        inputs[3 * i + 1] = parts[i]->y;
        inputs[3 * i + 2] = parts[i]->z;
    }
    const size_t used = sizeof(float) * size_t(3 * (2 + mode));
    SupportGeometry& g = info->supportGeometry;
    if (g.mode != mode || std::memcmp(g.inputs, inputs, used) != 0)
    {
        g.mode = mode;
        std::memcpy(g.inputs, inputs, used);
        VECTOR3 points[kSupportSlotCount];
        for (int i = 0; i < mode; ++i)
            points[i] = *parts[2 + i];
        g.held = SupportPointsHold(f, body.state.position, points, mode) ? 1 : 0;
    }
    return g.held ? mode : 0;
}

void RestTest(RigidBody& body)
{
    const float threshold = body.world ? body.world->restThreshold : 1.0f;
    if (LengthSq(body.linearVelocity) < threshold && LengthSq(body.angularVelocity) < threshold)
        ++body.restCounter;
    else
    {
        VECTOR3 m, a;
        for (int i = 0; i < kVelocityHistorySize; ++i)
        {
            m += body.linearHistory[i];
            a += body.angularHistory[i];
        }
        m *= 0.1f;
        a *= 0.1f;
        // Falling is not motion.
        if (body.world)
        {
            const VECTOR3& down = body.world->GetGravityDirection();
            const float along = Dot(m, down);
            if (along > 0.0f)
                m -= down * along;
        }
        if (LengthSq(m) > kHistoryLinearLimit || LengthSq(a) > kHistoryAngularLimit)
        {
            body.restCounter = 0;
            return;
        }
        ++body.restCounter;
    }
    if (body.restCounter <= kRestCalmSteps || !body.stackNode)
        return;
    // Calm speeds alone do not settle a body that is just starting to move
    // (a box setting off down a slope): the window must be calm too.
    if (!WindowCheck(body))
        return;
    if (!SupportsStable(body))
        return;
    const int32_t c = SupportClass(body);
    if (c == 3 || (c == 2 && body.restCounter > kRestLineSteps))
        body.PutToRest();
}

bool RestingStep(RigidBody& body)
{
    if (IsMoving(body))
    {
        body.Wake();
        return false;
    }
    if (body.particle || SupportClass(body) != 0 || (body.heldStill && SupportsStillHold(body)))
    {
        body.PutToRest();
        body.RunControllers();
        if (body.world)
            ++body.world->restingCount;
        return true;
    }
    return false;
}
