#include "sky/SkyBody.h"

#include <cmath>

#include "core/StringUtils.h"

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kQuarterTurn = 1.5707964f;
// Below this length an axis gives no direction worth turning about.
constexpr float kShortAxis = 1e-6f;

VECTOR3 Normalised(const VECTOR3& v)
{
    VECTOR3 out;
    Vec3Normalize(&out, &v);
    return out;
}

VECTOR3 Through(const VECTOR3& v, const MATRIX& m)
{
    VECTOR3 out;
    Vec3TransformCoord(&out, &v, &m);
    return out;
}
}

MATRIX SkyRotation(const VECTOR3& axis, float angle, const VECTOR3& fallback)
{
    MATRIX m;
    MatrixRotationAxis(&m, Vec3Length(&axis) > kShortAxis ? &axis : &fallback, angle);
    return m;
}

SkyBody::SkyBody()
{
    MatrixIdentity(&m_orientation);
    MatrixIdentity(&m_world);
}

void SkyBody::SetEffectNames(const std::string& first, const std::string& second)
{
    m_effectNames[0] = first;
    m_effectNames[1] = second;
}

void SkyBody::AppendTextureName(const std::string& name) { m_textureNames.push_back(name); }

void SkyBody::SetAxis(const VECTOR3& axis)
{
    m_axis = Normalised(axis);
    if (Vec3Length(&m_axis) <= kShortAxis)
        m_axis = VECTOR3(0.0f, 0.0f, 1.0f);
    const VECTOR3 up(0.0f, 0.0f, 1.0f);
    VECTOR3 turnAxis;
    Vec3Cross(&turnAxis, &up, &m_axis);
    m_orientation = SkyRotation(turnAxis, ClampedAcos(Vec3Dot(&up, &m_axis)), VECTOR3(1.0f, 0.0f, 0.0f));
}

void SkyBody::SetHalfSizeRadiusPhase(float radius, float phaseRadians)
{
    m_radius = radius;
    m_phase = phaseRadians;
}

void SkyBody::BuildQuad(float h)
{
    const float corners[4][4] = {{-h, -h, 0, 0}, {h, -h, 1, 0}, {h, h, 1, 1}, {-h, h, 0, 1}};
    std::vector<CPVertex> vertices(4);
    for (int i = 0; i < 4; ++i) {
        CPVertex& v = vertices[size_t(i)];
        v.x = corners[i][0];
        v.y = 0.0f;
        v.z = corners[i][1];
        v.nx = v.ny = v.nz = 1.0f;
        v.diffuse = kQuadColour;
        v.u0 = corners[i][2];
        v.v0 = corners[i][3];
    }
    SetGeometry(vertices, {0, 1, 2, 0, 2, 3}, false);
    if (!m_textureNames.empty())
        LoadTexture(m_textureNames[size_t(m_textureIndex)]);
    LoadEffect(m_effectNames[1]);
}

void SkyBody::SelectEffect(int index)
{
    m_effectIndex = index <= 0 ? 0 : 1;
    LoadEffect(m_effectNames[m_effectIndex]);
}

void SkyBody::NextTexture()
{
    if (m_textureNames.empty())
        return;
    ++m_textureIndex;
    if (m_textureIndex >= int(m_textureNames.size()))
        m_textureIndex = 0;
    LoadTexture(m_textureNames[size_t(m_textureIndex)]);
}

void SkyBody::SetAlpha(int alpha)
{
    const GfxColor colour = GfxColor(uint32_t(alpha) << 24) | 0x14u;
    for (CPVertex& v : Drawn())
        v.diffuse = colour;
}

HRESULT SkyBody::Draw(float time)
{
    // On the orbit: (radius, 0, 0) turned by the orientation, then about the
    // orbit axis.
    MATRIX orbit;
    MatrixRotationAxis(&orbit, &m_axis, m_phase - m_orbitAngle + kPi);
    m_position = Through(VECTOR3(m_radius, 0.0f, 0.0f), m_orientation * orbit);

    // Face the centre: the quad's normal (0, 1, 0) onto n.
    const VECTOR3 toCentre = Normalised(-m_position);
    const MATRIX faceCentre = SkyRotation(VECTOR3(toCentre.z, 0.0f, -toCentre.x), ClampedAcos(toCentre.y),
                                          VECTOR3(1.0f, 0.0f, 0.0f));

    // Then turn the quad's own z axis onto the reference direction u, which
    // keeps the picture upright on the orbit.
    VECTOR3 level = Normalised(VECTOR3(-m_position.x, 0.0f, -m_position.z));
    if (Vec3Length(&level) <= kShortAxis)
        level = VECTOR3(1.0f, 0.0f, 0.0f); // straight above or below the centre
    MATRIX quarterY;
    MatrixRotationY(&quarterY, kQuarterTurn);
    const VECTOR3 side = Through(level, quarterY);
    MATRIX quarterSide;
    MatrixRotationAxis(&quarterSide, &side, kQuarterTurn);
    const VECTOR3 reference = Normalised(Through(-m_position, quarterSide));

    const VECTOR3 quadZ = Through(VECTOR3(0.0f, 0.0f, 1.0f), faceCentre);
    VECTOR3 uprightAxis;
    Vec3Cross(&uprightAxis, &quadZ, &reference);
    const MATRIX upright = SkyRotation(uprightAxis, ClampedAcos(Vec3Dot(&quadZ, &reference)), toCentre);

    MATRIX scaling, translation;
    MatrixScaling(&scaling, m_scale, m_scale, m_scale);
    MatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
    m_world = scaling * faceCentre * upright * translation;

    Transform(m_world);
    SetGeometry(m_source, m_indices, true);
    return VertexObject::Draw(time);
}
