#include "scene/Light.h"

#include "scene/GameObject.h"

const GfxLight* CPLight::GetLightData()
{
    if (m_owner) {
        const MATRIX& world = m_owner->GetWorldMatrix();
        m_light.Position = VECTOR3(world._41, world._42, world._43);
    }
    return &m_light;
}
