#include "scene/CoordFrame.h"

namespace
{
VECTOR3 Cross(const VECTOR3& a, const VECTOR3& b)
{
    VECTOR3 out;
    Vec3Cross(&out, &a, &b);
    return out;
}

// Normalised when the length is above 0; a zero vector stays as it is.
VECTOR3 NormalisedIfLong(const VECTOR3& v)
{
    if (!(Vec3Length(&v) > 0.0f))
        return v;
    VECTOR3 out;
    Vec3Normalize(&out, &v);
    return out;
}
}

const VECTOR3& CPCoordFrame::SetAxisX(float x, float y, float z) { return m_axisX = VECTOR3(x, y, z); }
const VECTOR3& CPCoordFrame::SetAxisY(float x, float y, float z) { return m_axisY = VECTOR3(x, y, z); }
const VECTOR3& CPCoordFrame::SetAxisZ(float x, float y, float z) { return m_axisZ = VECTOR3(x, y, z); }
const VECTOR3& CPCoordFrame::SetOrigin(float x, float y, float z) { return m_origin = VECTOR3(x, y, z); }

void CPCoordFrame::Reset()
{
    m_axisZ = VECTOR3(0.0f, 1.0f, 0.0f);
    m_axisX = Perpendicular(m_axisZ);
    m_axisY = VECTOR3(0.0f, 0.0f, 1.0f);
    m_origin = VECTOR3(0.0f, 0.0f, 0.0f);
}

VECTOR3 CPCoordFrame::WorldToFrameVector(const VECTOR3& v) const
{
    return VECTOR3(Vec3Dot(&m_axisX, &v), Vec3Dot(&m_axisZ, &v), Vec3Dot(&m_axisY, &v));
}

VECTOR3 CPCoordFrame::WorldToFramePoint(const VECTOR3& p) const { return WorldToFrameVector(p - m_origin); }

VECTOR3 CPCoordFrame::FrameToWorldPoint(const VECTOR3& q) const { return FrameToWorldVector(q) + m_origin; }

VECTOR3 CPCoordFrame::FrameToWorldVector(const VECTOR3& q) const
{
    return m_axisX * q.x + m_axisZ * q.y + m_axisY * q.z;
}

void CPCoordFrame::RebuildAxisX()
{
    m_axisX = NormalisedIfLong(IsRightHanded() ? Cross(m_axisZ, m_axisY) : Cross(m_axisY, m_axisZ));
}

void CPCoordFrame::SetForward(const VECTOR3& v)
{
    m_axisZ = v;
    RebuildAxisX();
    m_axisY = IsRightHanded() ? Cross(m_axisX, m_axisZ) : Cross(m_axisZ, m_axisX);
}

void CPCoordFrame::SetForwardAndUp(const VECTOR3& v, const VECTOR3& up)
{
    m_axisY = up;
    SetForwardNormalized(v);
}

void CPCoordFrame::SetForwardNormalized(const VECTOR3& v) { SetForward(NormalisedIfLong(v)); }

VECTOR3 CPCoordFrame::Perpendicular(const VECTOR3& v) const
{
    return IsRightHanded() ? VECTOR3(-v.y, v.x, v.z) : VECTOR3(v.y, v.x, v.z);
}

VECTOR3 CPCoordFrame::TurnQuarter(const VECTOR3& v) const
{
    return FrameToWorldVector(Perpendicular(WorldToFrameVector(v)));
}
