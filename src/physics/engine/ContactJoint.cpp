#include "physics/engine/ContactJoint.h"

#include <cmath>

#include "physics/engine/AnimatedBody.h"
#include "physics/engine/NarrowPhase.h"
#include "physics/engine/PhysicsWorld.h"
#include "physics/engine/ShapeMath.h"

using namespace shapemath;

namespace
{
// Below this share of the matrix's scale the determinant is rounding noise.
constexpr double kSingularRelative = 1e-12;

struct Mass
{
    float inverseMass = 0.0f;
    Matrix33 inverseInertia;  // world axes
};

Mass MassOf(const PhysicsBody* body, bool excluded)
{
    Mass m;
    m.inverseInertia.m[0][0] = m.inverseInertia.m[1][1] = m.inverseInertia.m[2][2] = 0.0f;
    if (excluded || !body)
        return m;
    const RigidBody* r = body->AsRigid();
    if (!r)
        return m;
    m.inverseMass = r->inverseMass;
    m.inverseInertia = r->worldInverseInertia;
    return m;
}

Matrix33 Zero()
{
    Matrix33 z;
    z.m[0][0] = z.m[1][1] = z.m[2][2] = 0.0f;
    return z;
}

Matrix33 Add(const Matrix33& a, const Matrix33& b)
{
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][j] + b.m[i][j];
    return out;
}

Matrix33 Multiply(const Matrix33& a, const Matrix33& b)
{
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return out;
}

Matrix33 Transpose(const Matrix33& a)
{
    Matrix33 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[j][i];
    return out;
}

// [r]x^T I [r]x: the inverse inertia seen at the end of an arm.
Matrix33 ArmTerm(const VECTOR3& r, const Matrix33& inverseInertia)
{
    Matrix33 skew;
    skew.m[0][0] = 0;
    skew.m[0][1] = -r.z;
    skew.m[0][2] = r.y;
    skew.m[1][0] = r.z;
    skew.m[1][1] = 0;
    skew.m[1][2] = -r.x;
    skew.m[2][0] = -r.y;
    skew.m[2][1] = r.x;
    skew.m[2][2] = 0;
    return Multiply(Transpose(skew), Multiply(inverseInertia, skew));
}

// Point-mass matrix of the two bodies in world axes.
Matrix33 PointMatrix(const Mass& a, const VECTOR3& armA, const Mass& b, const VECTOR3& armB)
{
    Matrix33 k = Add(ArmTerm(armA, a.inverseInertia), ArmTerm(armB, b.inverseInertia));
    const float m = a.inverseMass + b.inverseMass;
    for (int i = 0; i < 3; ++i)
        k.m[i][i] += m;
    return k;
}

// The point-mass matrix of the two bodies seen along the contact's axes
// (B^T K B for the basis B), entry by entry: the inverse masses on the
// diagonal plus, for each body, (r x t_i) . I^-1 (r x t_j). Far cheaper
// than the products of full matrices, and exactly symmetric.
Matrix33 ContactMatrix(const Mass& a, const VECTOR3& armA, const Mass& b, const VECTOR3& armB, const VECTOR3& t1,
                       const VECTOR3& t2, const VECTOR3& n)
{
    Matrix33 k = Zero();
    const float m = a.inverseMass + b.inverseMass;
    const VECTOR3* axes[3] = {&t1, &t2, &n};
    for (int i = 0; i < 3; ++i)
        k.m[i][i] = m;
    auto addArm = [&](const Mass& body, const VECTOR3& arm) {
        VECTOR3 c[3], w[3];
        for (int i = 0; i < 3; ++i)
        {
            c[i] = Cross(arm, *axes[i]);
            w[i] = body.inverseInertia.Apply(c[i]);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                k.m[i][j] += Dot(c[i], w[j]);
    };
    if (a.inverseInertia.m[0][0] != 0.0f || a.inverseInertia.m[1][1] != 0.0f || a.inverseInertia.m[2][2] != 0.0f)
        addArm(a, armA);
    if (b.inverseInertia.m[0][0] != 0.0f || b.inverseInertia.m[1][1] != 0.0f || b.inverseInertia.m[2][2] != 0.0f)
        addArm(b, armB);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < i; ++j)
            k.m[i][j] = k.m[j][i];
    return k;
}

// Adjugate over determinant, or false (and zero) when the determinant is
// negligible against the size of the matrix or not finite.
bool Invert(const Matrix33& k, Matrix33& out)
{
    double a[3][3];
    double norm = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            a[i][j] = k.m[i][j];
            norm += a[i][j] * a[i][j];
        }
    norm = std::sqrt(norm);
    const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (!std::isfinite(det) || !(std::fabs(det) > kSingularRelative * norm * norm * norm))
    {
        out = Zero();
        return false;
    }
    const double inv = 1.0 / det;
    out.m[0][0] = float(c00 * inv);
    out.m[1][0] = float(c01 * inv);
    out.m[2][0] = float(c02 * inv);
    out.m[0][1] = float((a[0][2] * a[2][1] - a[0][1] * a[2][2]) * inv);
    out.m[1][1] = float((a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv);
    out.m[2][1] = float((a[0][1] * a[2][0] - a[0][0] * a[2][1]) * inv);
    out.m[0][2] = float((a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv);
    out.m[1][2] = float((a[0][2] * a[1][0] - a[0][0] * a[1][2]) * inv);
    out.m[2][2] = float((a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv);
    return true;
}

// Body-to-world rotation (columns = body axes); identity without a rigid body.
Matrix33 RotationOf(const PhysicsBody* body)
{
    Matrix33 r;
    if (const RigidBody* rigid = body ? body->AsRigid() : nullptr)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = rigid->state.transform.m[j][i];
    return r;
}

VECTOR3 PointVelocity(const PhysicsBody* body, const VECTOR3& arm)
{
    const RigidBody* r = body ? body->AsRigid() : nullptr;
    return r ? r->linearVelocity + Cross(r->angularVelocity, arm) : VECTOR3();
}
void SetupAnchoredTurn(ContactRow& row, const Mass& a, const Mass& b)
{
    // With the anchor held, an angular impulse lambda along the axis comes
    // with an impulse P at the anchor that keeps the anchor's relative
    // velocity: K P + C lambda = 0. What is left of the turn's effect is the
    // Schur complement k - C . K^-1 C.
    row.anchoredAngularImpulse = 0.0f;
    row.anchorImpulse = VECTOR3();
    const VECTOR3& axis = row.localPointB;
    Matrix33 pointInverse;
    if (!Invert(PointMatrix(a, row.pointA, b, row.pointB), pointInverse))
        return;
    const VECTOR3 turnA = a.inverseInertia.Apply(axis), turnB = b.inverseInertia.Apply(axis);
    const VECTOR3 c = Cross(turnA, row.pointA) + Cross(turnB, row.pointB);
    const VECTOR3 held = pointInverse.Apply(c);
    const float effective = Dot(axis, turnA + turnB) - Dot(c, held);
    if (!(effective > 1e-9f))
        return;
    row.anchoredAngularImpulse = 1.0f / effective;
    row.anchorImpulse = held * -row.anchoredAngularImpulse;
}

}  // namespace

void ContactRow::Setup(bool excludeA, bool excludeB)
{
    const Mass a = MassOf(bodyA, excludeA);
    const Mass b = MassOf(bodyB, excludeB);
    switch (kind)
    {
    case ImpactContact:
    case RestingContact:
    {
        ContactTangents(tangent1, tangent2, normal);
        for (int i = 0; i < 3; ++i)
        {
            basis.m[i][0] = tangent1[i];
            basis.m[i][1] = tangent2[i];
            basis.m[i][2] = normal[i];
        }
        k = ContactMatrix(a, pointA, b, pointB, tangent1, tangent2, normal);
        break;
    }
    case BallPoint:
    case PointOnLine:
    case LinearLimit:
        k = PointMatrix(a, pointA, b, pointB);
        break;
    case AngularLimit:
    case AngularMotor:
        k = Add(a.inverseInertia, b.inverseInertia);
        if (kind == AngularLimit && anchored)
            SetupAnchoredTurn(*this, a, b);
        break;
    case TwistLimit:
    {
        // K holds the rotation frame the row builder left there.
        const Matrix33 m = Multiply(k, RotationOf(bodyB));
        k = Add(Multiply(Transpose(m), Multiply(a.inverseInertia, m)), b.inverseInertia);
        break;
    }
    case LinearMotor:
    {
        const float sum = a.inverseMass + b.inverseMass;
        kInverse = Zero();
        kInverse.m[0][0] = sum > 0.0f ? 1.0f / sum : 0.0f;
        valid = sum > 0.0f ? 1 : 0;
        return;
    }
    default:
        valid = 0;
        return;
    }
    valid = Invert(k, kInverse) ? 1 : 0;
}

int32_t ContactRow::IsRestingPair()
{
    if (relativeSpeed > 1.0f)
        return 0;
    const RigidBody* a = bodyA ? bodyA->AsRigid() : nullptr;
    const RigidBody* b = bodyB ? bodyB->AsRigid() : nullptr;
    if (a && a->IsResting())
    {
        if (!b || b->IsResting())
            return 1;
        // Only the supporting side moves: the resting body stays out of it.
        bodyA = nullptr;
        Setup(false, false);
        return 0;
    }
    if (b && b->IsResting() && a)
    {
        bodyB = nullptr;
        Setup(false, false);
    }
    return 0;
}

VECTOR3 ContactRow::PointVelocityDifference() const
{
    return PointVelocity(bodyA, pointA) - PointVelocity(bodyB, pointB);
}

void ContactRow::MeasureContactVelocity()
{
    relativeVelocity = PointVelocityDifference();
    localRelativeVelocity =
        VECTOR3(Dot(relativeVelocity, tangent1), Dot(relativeVelocity, tangent2), Dot(relativeVelocity, normal));
    const float sq = LengthSq(localRelativeVelocity);
    relativeSpeed = sq < 1e-6f ? 0.0f : std::sqrt(sq);
}

void ApplyImpulseAtArm(RigidBody& body, const VECTOR3& impulse, const VECTOR3& arm)
{
    body.linearVelocity += impulse * body.inverseMass;
    body.state.angularMomentum += Cross(arm, impulse);
    body.angularVelocity = body.worldInverseInertia.Apply(body.state.angularMomentum);
}

void ApplyAngularImpulse(RigidBody& body, const VECTOR3& impulse)
{
    body.state.angularMomentum += impulse;
    body.angularVelocity = body.worldInverseInertia.Apply(body.state.angularMomentum);
}

bool IsAnimatedRecord(const PhysicsWorld& world, const PhysicsBody* body)
{
    return body && world.AnimatedPool().Owns(body);
}

MATRIX BodyFrame(const PhysicsWorld& world, const PhysicsBody* body)
{
    if (body && body->AsRigid())
        return body->GetWorldMatrix();
    if (IsAnimatedRecord(world, body))
        return body->GetWorldMatrix();
    return IdentityMatrix();
}
