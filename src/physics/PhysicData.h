#pragma once
// The physics side of one game object: the body template and shapes the
// scene keeps (IPPhysicsData), the engine bodies CPPhysics builds from
// them, the controller that can hold the body's velocity, and the buffer
// the level grid fills with the road triangles under the body.
//
// The scene makes it through the factory InstallPhysicsBinding installs, so
// every object's physics data is one of these. Bodies belong to the physics
// world: the data only points at them. CPPhysics clears the pointers when it
// parks a body or destroys its world; data destroyed while its body is in
// the world hands the body back first, so no body is left naming a dead
// object.
#include <cstdint>
#include <vector>

#include "physics/engine/Controller.h"
#include "scene/PhysicsData.h"

class AnimatedBody;
class PhysicsBody;
class RigidBody;
struct Geometry;

class CPPhysicData : public IPPhysicsData, public PhysicsController
{
public:
    // The gathered triangle list holds fewer entries than this.
    static constexpr int32_t kGatherCapacity = 1000;

    explicit CPPhysicData(CPGameObject* owner);
    ~CPPhysicData() override;
    CPPhysicData(const CPPhysicData&) = delete;
    CPPhysicData& operator=(const CPPhysicData&) = delete;

    size_t GetSize() const override { return sizeof(*this); }

    // To the animated body when there is one, else to the rigid body; the
    // quaternion normalised (a zero one turns to none).
    void SetPosition(const VECTOR3& position) override;
    void SetOrientation(const QUATERNION& orientation) override;
    bool HasBody() const override { return m_rigidBody || m_animatedBody; }

    // Mass, inertia, the owner's pose and (when wanted) the own controller
    // onto the rigid body; nothing without one.
    void SetupRigidBody();
    // While holding, forces the held angular momentum and then the held
    // linear velocity onto the rigid body.
    void Step(ControllerNode* node, float subStepTime) override;

    RigidBody* GetRigidBody() const { return m_rigidBody; }
    AnimatedBody* GetAnimatedBody() const { return m_animatedBody; }
    // The rigid body, else the animated one, else null.
    PhysicsBody* GetBody() const;
    // The engine geometries of the shapes that were built, in shape order.
    const std::vector<Geometry*>& GetGeometries() const { return m_geometries; }
    ControllerNode* GetControllerNode() const { return m_controllerNode; }
    float GetMass() const { return GetBodyTemplate().mass; }

    bool WantsController() const { return m_wantsController != 0; }
    void SetWantsController(bool wants) { m_wantsController = wants ? 1 : 0; }
    bool IsHolding() const { return m_holding != 0; }
    void Hold(const VECTOR3& angularMomentum, const VECTOR3& linearVelocity);
    void StopHolding() { m_holding = 0; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    bool IsPrepared() const { return m_prepared != 0; }
    void SetPrepared(bool prepared) { m_prepared = prepared ? 1 : 0; }
    // The rigid body comes from the rigid-particle pool.
    bool IsParticle() const { return m_particle != 0; }
    void SetParticle(bool particle) { m_particle = particle ? 1 : 0; }

    // The road triangles the last grid query found around the body: indices
    // into the level's triangle array, each once. 0 means the body is off
    // the road geometry (or was at rest and not queried). The step gathers
    // only what the body's box touches; the rest of the list, the cells
    // around, is gathered here when it is first read after the step.
    const std::vector<int32_t>& GetGathered() const
    {
        CompleteGathered();
        return m_gathered;
    }
    int32_t GetGatheredCount() const
    {
        CompleteGathered();
        return m_gatheredCount;
    }
    // Whether the list holds any triangle: a box that touches one says so
    // without the cells around being gathered.
    bool HasGathered() const { return m_gatheredCount > 0 || GetGatheredCount() > 0; }

    // --- for CPPhysics ---
    void AttachRigidBody(RigidBody* body) { m_rigidBody = body; }
    void AttachAnimatedBody(AnimatedBody* body) { m_animatedBody = body; }
    void AddGeometry(Geometry* geometry) { m_geometries.push_back(geometry); }
    // Every pointer into the world dropped, and the controller node told
    // that this data no longer runs (the node goes with its body).
    void ForgetBodies();
    // The buffer the grid query writes into (capacity kGatherCapacity).
    std::vector<int32_t>& GatherBuffer() { return m_gathered; }
    // The whole list is in the buffer.
    void SetGatheredCount(int32_t count)
    {
        m_gatheredCount = count;
        m_gatherPending = 0;
    }
    // Only the beginning of the list of the box is: the level grid of the
    // world's CPPhysics gathers the rest when it is read.
    void SetGatheredTouching(int32_t count, const VECTOR3& boxMin, const VECTOR3& boxMax)
    {
        m_gatheredCount = count;
        m_gatherMin = boxMin;
        m_gatherMax = boxMax;
        m_gatherPending = 1;
    }

private:
    ControllerNode* m_controllerNode = nullptr;
    AnimatedBody* m_animatedBody = nullptr;
    RigidBody* m_rigidBody = nullptr;
    std::vector<Geometry*> m_geometries;
    uint8_t m_wantsController = 0;
    VECTOR3 m_heldAngularMomentum;
    VECTOR3 m_heldLinearVelocity;
    uint8_t m_holding = 0;
    uint8_t m_active = 0;
    uint8_t m_prepared = 0;
    uint8_t m_particle = 0;
    // The whole list of the box of the last query, when it is still to be gathered.
    void CompleteGathered() const;

    mutable std::vector<int32_t> m_gathered;
    mutable int32_t m_gatheredCount = 0;
    mutable uint8_t m_gatherPending = 0;
    VECTOR3 m_gatherMin, m_gatherMax;
};

// The data's body back to the world (CPPhysics::RemoveObject) when it has
// one; nothing otherwise.
void RemovePhysicsObject(CPPhysicData* data);

// The quaternion at unit length; one that has no length (zero, not a
// number) is no turn.
QUATERNION UnitQuaternion(const QUATERNION& q);

// The inertia diagonals of the body template.
// Box: s = the largest size, (2/3) m s^2 on every axis.
VECTOR3 UniformBoxInertia(float a, float b, float c, float mass);
// Cylinder along y: Iyy = m r^2 / 2, Ixx = Izz = m L^2 / 12 + m r^2 / 4.
VECTOR3 CylinderInertia(float diameter, float length, float mass);

// Installs the physics-data factory of the scene (every new object's data
// is a CPPhysicData). Call at start-up, before anything loads models.
void InstallPhysicsBinding();
