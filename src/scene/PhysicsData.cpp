#include "scene/PhysicsData.h"

#include "core/Settings.h"

namespace
{
// The scene's own physics data, used while no physics binding is
// installed: it keeps the template and the shapes, and has no body.
class CPPhysicsTemplateHolder final : public IPPhysicsData
{
public:
    using IPPhysicsData::IPPhysicsData;
};

PhysicsDataFactory g_factory = nullptr;

float DivideByWeight(float mass)
{
    // A divisor of 0 or below would make every mass infinite.
    return weight_div > 0 ? mass / static_cast<float>(weight_div) : mass;
}
}

void IPPhysicsData::SetBody(float a, float b, float c, float mass)
{
    m_body.inertiaType = kInertiaBox;
    m_body.words[0] = 0;
    m_body.size2 = a;
    m_body.size1 = b;
    m_body.size3 = c;
    m_body.mass = DivideByWeight(mass);
}

void IPPhysicsData::AddBoxShape(const VECTOR3& offset, const QUATERNION& orientation, float size1, float size2,
                                float size3, float mass)
{
    PhysicsShapeTemplate shape;
    shape.kind = kPhysicsShapeBox;
    shape.offset = offset;
    shape.orientation = orientation;
    shape.size1 = size1;
    shape.size2 = size2;
    shape.size3 = size3;
    shape.mass = DivideByWeight(mass);
    m_shapes.push_back(shape);
}

void IPPhysicsData::AddCylinderShape(const VECTOR3& offset, const QUATERNION& orientation, float diameter,
                                     float length, float mass)
{
    PhysicsShapeTemplate shape;
    shape.kind = kPhysicsShapeCylinder;
    shape.offset = offset;
    shape.orientation = orientation;
    shape.size1 = 5.0f;
    shape.size2 = length;
    shape.size3 = 5.0f;
    shape.diameter = diameter;
    shape.mass = DivideByWeight(mass);
    m_shapes.push_back(shape);
}

IPPhysicsData* IPPhysicsData::CloneFor(CPGameObject* owner) const
{
    IPPhysicsData* copy = CreatePhysicsData(owner);
    copy->CopyTemplateFrom(*this);
    return copy;
}

void IPPhysicsData::CopyTemplateFrom(const IPPhysicsData& other)
{
    m_body = other.m_body;
    m_shapes = other.m_shapes;
}

void SetPhysicsDataFactory(PhysicsDataFactory factory) { g_factory = factory; }

IPPhysicsData* CreatePhysicsData(CPGameObject* owner)
{
    if (g_factory)
        if (IPPhysicsData* data = g_factory(owner))
            return data;
    return new CPPhysicsTemplateHolder(owner);
}
