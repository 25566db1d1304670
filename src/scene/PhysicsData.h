#pragma once
// The physics side of a game object as the scene sees it. The scene makes,
// holds, copies and moves physics data without knowing the physics binding
// above it: the binding derives its CPPhysicData from IPPhysicsData (adding
// bodies, geometries and the controller) and installs a factory at
// start-up. Without that factory, physics data is a scene-side holder of the
// body template and the shape list only: it has no body, so moving it does
// nothing.
//
// Ownership: a game object owns its physics data and deletes it when it is
// destroyed or given other data; the data's owner link is plain.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "platform/gfx/math/Math3D.h"

class CPGameObject;

// Inertia types of the body template.
enum PhysicsInertiaType : int32_t {
    kInertiaBox = 0,
    kInertiaCylinder = 1,
};

// Shape kinds of the template's shape list.
enum PhysicsShapeKind : int32_t {
    kPhysicsShapeBox = 0,
    kPhysicsShapeCylinder = 1,
};

// What a body is built from: copied with the data, never the body itself.
struct PhysicsBodyTemplate {
    int32_t inertiaType = kInertiaBox;
    // Words copied with the template; SetBody zeroes the first.
    uint32_t words[8] = {};
    float size1 = 0.0f;
    float size2 = 0.0f;
    float size3 = 0.0f;
    // Cylinder diameter for the cylinder inertia.
    float diameter = 0.0f;
    // Already divided by the weight divisor; negative: an animated body.
    float mass = 0.0f;
};

// One collision shape of the body, in the body frame.
struct PhysicsShapeTemplate {
    int32_t kind = kPhysicsShapeBox;
    VECTOR3 offset;
    QUATERNION orientation{0.0f, 0.0f, 0.0f, 1.0f};
    // Box sizes; a cylinder stores (5, length, 5).
    float size1 = 0.0f;
    float size2 = 0.0f;
    float size3 = 0.0f;
    float diameter = 0.0f;
    // Divided by the weight divisor; kept, not used to build the body.
    float mass = 0.0f;
};

class IPPhysicsData : public IPMMObject
{
public:
    explicit IPPhysicsData(CPGameObject* owner) : m_owner(owner) {}
    ~IPPhysicsData() override = default;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPPhysicData"; }

    // The template as the loaders describe it. Masses are divided by the
    // setting weight_div (a divisor of 0 or below counts as 1).
    // SetBody(a, b, c, mass): box inertia, size2 = a, size1 = b, size3 = c.
    void SetBody(float a, float b, float c, float mass);
    void AddBoxShape(const VECTOR3& offset, const QUATERNION& orientation, float size1, float size2, float size3,
                     float mass);
    void AddCylinderShape(const VECTOR3& offset, const QUATERNION& orientation, float diameter, float length,
                          float mass);

    // New data for another object with this template and a copy of the
    // shape list, made through the installed factory; no body is copied.
    virtual IPPhysicsData* CloneFor(CPGameObject* owner) const;
    // Move and turn the body (the animated one when there is one); nothing
    // without a body.
    virtual void SetPosition(const VECTOR3& position) {}
    virtual void SetOrientation(const QUATERNION& orientation) {}
    // True when an engine body exists.
    virtual bool HasBody() const { return false; }

    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    const PhysicsBodyTemplate& GetBodyTemplate() const { return m_body; }
    PhysicsBodyTemplate& GetBodyTemplate() { return m_body; }
    const std::vector<PhysicsShapeTemplate>& GetShapes() const { return m_shapes; }
    std::vector<PhysicsShapeTemplate>& GetShapes() { return m_shapes; }

protected:
    // Copies the template and the shape list of other.
    void CopyTemplateFrom(const IPPhysicsData& other);

private:
    CPGameObject* m_owner; // not owned
    PhysicsBodyTemplate m_body;
    std::vector<PhysicsShapeTemplate> m_shapes;
};

// Makes the physics data of an object. The physics binding installs its
// factory at start-up; null restores the default.
using PhysicsDataFactory = IPPhysicsData* (*)(CPGameObject* owner);
void SetPhysicsDataFactory(PhysicsDataFactory factory);
// New physics data for owner from the installed factory, or a scene-side
// template holder without one. The caller owns the result.
IPPhysicsData* CreatePhysicsData(CPGameObject* owner);
