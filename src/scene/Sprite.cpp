#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>

#include "core/StringUtils.h"
#include "render/Camera.h"
#include "render/TextureAnimation.h"
#include "scene/GameObject.h"

namespace
{
// The fade below which a negative fade angle shows the sprite.
constexpr float kNegativeFadeLimit = -0.1f;

GfxColor Grey(float level)
{
    const float clamped = std::clamp(level, 0.0f, 1.0f);
    const uint32_t g = static_cast<uint32_t>(clamped * 255.0f);
    return (g << 24) | (g << 16) | (g << 8) | g;
}

VECTOR3 WorldPosition(const CPGameObject& object)
{
    const MATRIX& world = object.GetWorldMatrix();
    return VECTOR3(world._41, world._42, world._43);
}

const CPGameObject& Topmost(const CPGameObject& object)
{
    const CPGameObject* top = &object;
    while (top->GetParent())
        top = top->GetParent();
    return *top;
}
}

CPSprite::CPSprite(float halfSize) : m_halfSize(halfSize) {}

CPSprite::~CPSprite()
{
    for (CPTextureAnimation* modifier : m_modifiers)
        delete modifier;
}

void CPSprite::SetDirection(const VECTOR3& direction, float fadeAngle)
{
    m_direction = direction;
    m_fadeAngle = fadeAngle;
}

void CPSprite::SetTextureRectangle(float u0, float v0, float u1, float v1)
{
    m_textureRect[0] = u0;
    m_textureRect[1] = v0;
    m_textureRect[2] = u1;
    m_textureRect[3] = v1;
}

void CPSprite::AddModifier(CPTextureAnimation* modifier)
{
    if (!modifier)
        return;
    m_modifiers.push_back(modifier);
    m_hasModifiers = true;
}

bool CPSprite::UpdateVisibility()
{
    const CPPerspectiveCamera* camera = GetCurrentCamera();
    if (!m_owner || !camera) {
        m_visible = false;
        return false;
    }
    const float a = m_fadeAngle;
    if (a == 0.0f) {
        m_visible = true;
    } else if (a < 0.0f) {
        m_visible = a <= kNegativeFadeLimit;
        if (m_visible)
            m_colour = Grey(-a);
    } else {
        const VECTOR3 position = WorldPosition(*m_owner);
        const VECTOR3& eye = camera->GetEye();
        VECTOR3 toCamera(eye.x - position.x, eye.y - position.y, 0.0f);
        float angle = 0.0f;
        // Seen from straight above there is no horizontal direction: the
        // sprite counts as seen face on.
        if (Vec3LengthSq(&toCamera) > 0.0f) {
            Vec3Normalize(&toCamera, &toCamera);
            MATRIX turn;
            const QUATERNION& orientation = Topmost(*m_owner).GetOrientation();
            MatrixRotationQuaternion(&turn, &orientation);
            VECTOR3 facing;
            Vec3TransformNormal(&facing, &m_direction, &turn);
            Vec3Normalize(&facing, &facing);
            angle = ClampedAcos(Vec3Dot(&toCamera, &facing));
        }
        m_visible = angle <= a;
        if (m_visible)
            m_colour = Grey(1.0f - 0.7f * angle / a);
    }
    return m_visible;
}

int32_t CPSprite::GetVertexCount() { return UpdateVisibility() ? 4 : 0; }

int32_t CPSprite::GetIndexCount() { return UpdateVisibility() ? 6 : 0; }

void CPSprite::WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend)
{
    if (!UpdateVisibility())
        return;
    const CPPerspectiveCamera* camera = GetCurrentCamera();
    const VECTOR3 position = WorldPosition(*m_owner);
    MATRIX billboard = camera->GetInverseView();
    billboard._41 = position.x;
    billboard._42 = position.y;
    billboard._43 = position.z;
    MATRIX turn;
    MatrixRotationZ(&turn, m_rotation);
    MATRIX placement;
    MatrixMultiply(&placement, &turn, &billboard);

    const float s = m_halfSize;
    const float corners[4][2] = {{-s, -s}, {s, -s}, {s, s}, {-s, s}};
    const float us[4] = {m_textureRect[0], m_textureRect[2], m_textureRect[2], m_textureRect[0]};
    const float vs[4] = {m_textureRect[1], m_textureRect[1], m_textureRect[3], m_textureRect[3]};
    CPVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        VECTOR3 corner(corners[i][0], corners[i][1], 0.0f);
        Vec3TransformCoord(&corner, &corner, &placement);
        quad[i].x = corner.x;
        quad[i].y = corner.y;
        quad[i].z = corner.z;
        quad[i].nz = -1.0f;
        quad[i].diffuse = m_colour;
        quad[i].u0 = us[i];
        quad[i].v0 = vs[i];
    }
    if (m_hasModifiers)
        for (CPTextureAnimation* modifier : m_modifiers)
            modifier->ModifyVertices(quad, quad, 4);
    std::copy(quad, quad + 4, vertices);
    const uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i)
        indices[i] = static_cast<uint16_t>(base + order[i]);
}

CPSprite* CPSprite::CloneForOwner(CPGameObject* owner) const
{
    auto* copy = new CPSprite(m_halfSize);
    copy->m_material = m_material;
    copy->m_owner = owner;
    copy->m_rotation = m_rotation;
    copy->m_direction = m_direction;
    copy->m_fadeAngle = m_fadeAngle;
    copy->m_hasModifiers = m_hasModifiers;
    for (const CPTextureAnimation* modifier : m_modifiers)
        copy->m_modifiers.push_back(modifier->Clone());
    return copy;
}
