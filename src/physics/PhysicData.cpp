#include "physics/PhysicData.h"

#include <algorithm>
#include <cmath>

#include "physics/Physics.h"
#include "physics/engine/AnimatedBody.h"
#include "physics/engine/RigidBody.h"
#include "scene/GameObject.h"

namespace
{
IPPhysicsData* MakePhysicData(CPGameObject* owner) { return new CPPhysicData(owner); }
}

CPPhysicData::CPPhysicData(CPGameObject* owner) : IPPhysicsData(owner)
{
    m_gathered.reserve(kGatherCapacity);
}

CPPhysicData::~CPPhysicData()
{
    // A body that outlives its data would name a dead object in every
    // contact and grid query.
    if (CPPhysics* physics = GetPhysics())
        physics->ForgetData(this);
}

PhysicsBody* CPPhysicData::GetBody() const
{
    if (m_rigidBody)
        return m_rigidBody;
    return m_animatedBody;
}

void CPPhysicData::SetPosition(const VECTOR3& position)
{
    if (m_animatedBody)
        m_animatedBody->SetPosition(position);
    else if (m_rigidBody)
        m_rigidBody->SetPosition(position);
}

void CPPhysicData::SetOrientation(const QUATERNION& orientation)
{
    if (m_animatedBody)
        m_animatedBody->SetOrientation(UnitQuaternion(orientation));
    else if (m_rigidBody)
        m_rigidBody->SetOrientation(UnitQuaternion(orientation));
}

void CPPhysicData::Hold(const VECTOR3& angularMomentum, const VECTOR3& linearVelocity)
{
    m_heldAngularMomentum = angularMomentum;
    m_heldLinearVelocity = linearVelocity;
    m_holding = 1;
}

void CPPhysicData::Step(ControllerNode* node, float subStepTime)
{
    if (!m_holding || !m_rigidBody)
        return;
    m_rigidBody->SetAngularMomentum(m_heldAngularMomentum);
    m_rigidBody->SetLinearVelocity(m_heldLinearVelocity);
}

void CPPhysicData::SetupRigidBody()
{
    if (!m_rigidBody)
        return;
    m_prepared = 0;
    const PhysicsBodyTemplate& body = GetBodyTemplate();
    // A mass that is no number weighs nothing and moves nothing.
    const float mass = std::isfinite(body.mass) ? body.mass : 0.0f;
    if (mass > 0.0f) {
        if (body.inertiaType == kInertiaBox)
            m_rigidBody->SetInertia(UniformBoxInertia(body.size1, body.size3, body.size2, mass));
        else if (body.inertiaType == kInertiaCylinder)
            m_rigidBody->SetInertia(CylinderInertia(body.diameter, body.size2, mass));
    }
    m_rigidBody->SetMass(mass);
    if (CPGameObject* owner = GetOwner()) {
        m_rigidBody->SetPosition(owner->GetPosition());
        m_rigidBody->SetOrientation(UnitQuaternion(owner->GetOrientation()));
    }
    if (m_wantsController && !m_controllerNode)
        m_controllerNode = m_rigidBody->AddController(this, 1);
    m_rigidBody->UpdateBounds();
}

void CPPhysicData::ForgetBodies()
{
    if (m_controllerNode)
        m_controllerNode->controller = nullptr;
    m_controllerNode = nullptr;
    m_rigidBody = nullptr;
    m_animatedBody = nullptr;
    m_geometries.clear();
    m_gathered.clear();
    m_gatheredCount = 0;
    m_gatherPending = 0;
}

void CPPhysicData::CompleteGathered() const
{
    if (!m_gatherPending)
        return;
    m_gatherPending = 0;
    // The grid is the level's for as long as the world lives, and a body
    // queried it in this world's last step: the same box gives the list
    // the step began, whose beginning is in the buffer.
    if (CPPhysics* physics = GetPhysics())
        m_gatheredCount =
            physics->GetLevelCollision().CompleteQuery(m_gatherMin, m_gatherMax, m_gathered, m_gatheredCount);
}

void RemovePhysicsObject(CPPhysicData* data)
{
    if (!data || !data->HasBody())
        return;
    if (CPPhysics* physics = GetPhysics())
        physics->RemoveObject(data);
}

QUATERNION UnitQuaternion(const QUATERNION& q)
{
    const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(squared > 1e-12f) || !std::isfinite(squared))
        return QUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    const float inverse = 1.0f / std::sqrt(squared);
    return QUATERNION(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

VECTOR3 UniformBoxInertia(float a, float b, float c, float mass)
{
    const float s = std::max(a, std::max(b, c));
    const float term = (s * s + s * s) * mass * 0.33333334f;
    return VECTOR3(term, term, term);
}

VECTOR3 CylinderInertia(float diameter, float length, float mass)
{
    const float r = diameter * 0.5f;
    const float side = mass * length * length * 0.083333336f + mass * r * r / 4.0f;
    return VECTOR3(side, mass * r * r / 2.0f, side);
}

void InstallPhysicsBinding()
{
    SetPhysicsDataFactory(MakePhysicData);
}
