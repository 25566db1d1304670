#include "physics/engine/StackSolver.h"

#include <cmath>
#include <cstring>

#include "physics/engine/ContactJoint.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/RowSolver.h"
#include "physics/engine/Solver.h"
#include "physics/engine/StackGroup.h"

namespace
{
constexpr int32_t kListStart = 100;
constexpr int32_t kListStep = 100;

// Four float lanes. Every sum below adds its terms in the order the scalar
// vector maths does (x, then y, then z), so each lane rounds as it would.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes Load(const float* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }
inline Lanes Load(const VECTOR3& v) { return Lanes{v.x, v.y, v.z, 0.0f}; }
inline void Store(VECTOR3& out, Lanes v) { out = VECTOR3(v[0], v[1], v[2]); }
inline Lanes Splat(float s) { return Lanes{s, s, s, s}; }
template <int i>
inline Lanes Lane(Lanes v)
{
    return __builtin_shufflevector(v, v, i, i, i, i);
}
inline Lanes Cross(Lanes a, Lanes b)
{
    const Lanes a1 = __builtin_shufflevector(a, a, 1, 2, 0, 3), b1 = __builtin_shufflevector(b, b, 2, 0, 1, 3);
    const Lanes a2 = __builtin_shufflevector(a, a, 2, 0, 1, 3), b2 = __builtin_shufflevector(b, b, 1, 2, 0, 3);
    return a1 * b1 - a2 * b2;
}
// Columns times the x, y and z of v.
inline Lanes Apply(const float (&columns)[3][4], Lanes v)
{
    return Load(columns[0]) * Lane<0>(v) + Load(columns[1]) * Lane<1>(v) + Load(columns[2]) * Lane<2>(v);
}

void StoreColumns(float (&columns)[3][4], const Matrix33& m)
{
    for (int c = 0; c < 3; ++c)
    {
        for (int r = 0; r < 3; ++r)
            columns[c][r] = m.m[r][c];
        columns[c][3] = 0.0f;
    }
}

RigidBody* RigidOf(PhysicsBody* body) { return body && body->kind == PHYSICS_BODY_RIGID ? static_cast<RigidBody*>(body) : nullptr; }

// The body's place in the packed bodies, taking one on its first row.
int32_t PackedBody(RigidBody* body, StackSolveLists& lists)
{
    if (!body)
        return -1;
    StackInfo* info = GetStackInfo(*body);
    if (!info)
        return -1;
    if (info->packedSolve == lists.solves)
        return info->packedIndex;
    if (!lists.bodies.Push(StackBody()))
        return -2;
    StackBody& packed = lists.bodies[lists.bodies.Size() - 1];
    Store(packed.linear, Load(body->linearVelocity));
    Store(packed.angular, Load(body->angularVelocity));
    Store(packed.momentum, Load(body->state.angularMomentum));
    StoreColumns(packed.inverseInertia, body->worldInverseInertia);
    packed.inverseMass = body->inverseMass;
    packed.body = body;
    info->packedSolve = lists.solves;
    info->packedIndex = lists.bodies.Size() - 1;
    return info->packedIndex;
}

// Basis and effective mass from the row (again after it was set up anew).
void PackMass(StackRow& packed)
{
    const ContactRow& row = *packed.source;
    const VECTOR3* axes[3] = {&row.tangent1, &row.tangent2, &row.normal};
    for (int k = 0; k < 3; ++k)
    {
        Store(packed.basis[k], Load(*axes[k]));
        for (int i = 0; i < 3; ++i)
            packed.transposed[i][k] = (*axes[k])[i];
    }
    for (int i = 0; i < 3; ++i)
        packed.transposed[i][3] = 0.0f;
    StoreColumns(packed.kInverse, row.kInverse);
    const float knn = row.k.m[2][2];
    packed.knn = row.valid && knn > 0.0f ? knn : 0.0f;
}

// The normal speed the row aims for.
float Target(const PhysicsWorld& world, const ContactRow& row)
{
    const float inverseStep = world.GetInverseSubStepTime();
    const float g = world.GetGravityMagnitude();
    if (row.depth < 0.0f)
    {
        // Still apart: the point may close the gap within the step. Held up
        // in the air it would leave the body free to lean by the gap.
        return row.depth * inverseStep;
    }
    const float h = row.depth + row.levelShift - kRestingSlopPerGravity * g;
    if (h > 0.0f)
    {
        // Half the excess per step, never faster than what lifts the body
        // by that excess against gravity.
        const float target = kCorrectionShare * inverseStep * h;
        return g > 0.0f ? std::fmin(target, std::sqrt(2.0f * g * h)) : target;
    }
    if (h < 0.0f)
    {
        // Shallower than its body's other points: it may sink at the pace
        // a deeper one is lifted, so a leaning body turns level.
        return kCorrectionShare * inverseStep * h;
    }
    return 0.0f;
}

bool Pack(const PhysicsWorld& world, ContactRow& row, StackSolveLists& lists)
{
    if (row.depth > kMaxCorrectionDepth)
        row.depth = kMaxCorrectionDepth;
    const int32_t a = PackedBody(RigidOf(row.bodyA), lists);
    const int32_t b = PackedBody(RigidOf(row.bodyB), lists);
    if (a == -2 || b == -2 || !lists.rows.Push(StackRow()))
        return false;
    StackRow& packed = lists.rows[lists.rows.Size() - 1];
    packed.source = &row;
    packed.bodyA = a;
    packed.bodyB = b;
    Store(packed.pointA, Load(row.pointA));
    Store(packed.pointB, Load(row.pointB));
    Store(packed.accumulated, Load(row.accumulated));
    packed.friction = row.friction;
    PackMass(packed);
    packed.target = Target(world, row);
    return true;
}

void PushAt(StackBody& body, Lanes impulse, Lanes arm)
{
    Store(body.linear, Load(body.linear) + impulse * Splat(body.inverseMass));
    const Lanes momentum = Load(body.momentum) + Cross(arm, impulse);
    Store(body.momentum, momentum);
    Store(body.angular, Apply(body.inverseInertia, momentum));
}

// One row's step: each iteration moves the row's impulse sum towards the
// impulse that stops the slip and meets the row's target speed, kept a push
// inside the friction cone. Such rows can take back what they gave too
// much, so more iterations bring a stack closer to balance instead of
// pushing it apart. Body B takes no impulse in the last iteration. Returns
// the size of the change as a speed.
float SolveRow(StackRow& row, StackBody* bodies, bool lastIteration)
{
    if (!(row.knn > 0.0f))
        return 0.0f;
    StackBody* a = row.bodyA >= 0 ? &bodies[row.bodyA] : nullptr;
    StackBody* b = row.bodyB >= 0 ? &bodies[row.bodyB] : nullptr;
    const Lanes pointA = Load(row.pointA), pointB = Load(row.pointB);
    Lanes d = {0.0f, 0.0f, 0.0f, 0.0f};
    if (a)
        d = Load(a->linear) + Cross(Load(a->angular), pointA);
    if (b)
        d -= Load(b->linear) + Cross(Load(b->angular), pointB);
    // The contact's velocity in the row's basis, less the target speed.
    const Lanes v = Apply(row.transposed, d) - Lanes{0.0f, 0.0f, row.target, 0.0f};

    const Lanes accumulated = Load(row.accumulated);
    Lanes total = accumulated - Apply(row.kInverse, v);
    if (!(total[2] > 0.0f))
        total = Lanes{0.0f, 0.0f, 0.0f, 0.0f};
    else
    {
        const float slip = std::sqrt(total[0] * total[0] + total[1] * total[1]);
        const float limit = row.friction * total[2];
        if (slip > limit)
        {
            const float scale = limit / slip;
            total[0] *= scale;
            total[1] *= scale;
        }
    }
    if (!std::isfinite(total[0]) || !std::isfinite(total[1]) || !std::isfinite(total[2]))
        return 0.0f;
    const Lanes p = total - accumulated;
    Store(row.accumulated, total);
    const Lanes impulse = Load(row.basis[0]) * Lane<0>(p) + Load(row.basis[1]) * Lane<1>(p) + Load(row.basis[2]) * Lane<2>(p);
    if (a)
        PushAt(*a, impulse, pointA);
    if (b && !lastIteration)
        PushAt(*b, -impulse, pointB);
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) * row.knn;
}
}  // namespace

bool StackSolveLists::Init(PhysicsAllocator* allocator)
{
    return rows.Init(allocator, kListStart, kListStep) && bodies.Init(allocator, kListStart, kListStep);
}

void SolveStackRows(PhysicsWorld& world, StackSolveLists& lists, WorkList<ContactRow>& contacts, int32_t n)
{
    lists.rows.Clear();
    lists.bodies.Clear();
    if (++lists.solves == 0)
        lists.solves = 1;
    for (int32_t i = 0; i < contacts.Size(); ++i)
        if (!Pack(world, contacts[i], lists))
            break;

    StackRow* const first = lists.rows.Data();
    StackRow* const end = first + lists.rows.Size();
    StackBody* const bodies = lists.bodies.Data();
    for (int32_t j = 0; j < n; ++j)
    {
        const bool last = j == n - 1;
        float change = 0.0f;
        for (StackRow* row = end; row != first;)
        {
            const float c = SolveRow(*--row, bodies, last);
            change = c > change ? c : change;  // never NaN
        }
        if (j == n - 2)
        {
            // From here on the supporting body is immovable in each
            // contact: corrections travel up the stack, not down.
            for (StackRow* row = first; row != end; ++row)
            {
                row->source->Setup(false, true);
                PackMass(*row);
            }
        }
        // A settled stack skips ahead to its two last sweeps.
        if (change < kStackSolveSettled && j < n - 3)
            j = n - 3;
    }

    for (int32_t i = 0; i < lists.bodies.Size(); ++i)
    {
        const StackBody& packed = bodies[i];
        Store(packed.body->linearVelocity, Load(packed.linear));
        Store(packed.body->angularVelocity, Load(packed.angular));
        Store(packed.body->state.angularMomentum, Load(packed.momentum));
    }
    for (StackRow* row = first; row != end; ++row)
        if (SupportSlot* slot = row->source->supportSlot)
        {
            const Lanes sum = Load(row->accumulated);
            Store(slot->impulse, Load(row->basis[0]) * Lane<0>(sum) + Load(row->basis[1]) * Lane<1>(sum) +
                                     Load(row->basis[2]) * Lane<2>(sum));
        }
    lists.rows.Clear();
    lists.bodies.Clear();
}
