#pragma once
// An orthonormal frame (three axes and an origin) with conversions between
// world and frame coordinates, used by the computer drivers. In frame
// coordinates a vector is (x along axis X, y along axis Z, z along axis Y):
// axis Z points forward in the ground plane, axis Y up. Reset and the axis
// rebuild are kept exactly as the drivers were tuned with, although Reset
// gives an X axis opposite to what a rebuild of the same axes gives.
#include "platform/gfx/math/Math3D.h"

class CPCoordFrame
{
public:
    CPCoordFrame() { Reset(); }
    virtual ~CPCoordFrame() = default;

    virtual const VECTOR3& GetAxisX() const { return m_axisX; }
    virtual const VECTOR3& SetAxisX(float x, float y, float z);
    virtual const VECTOR3& GetAxisY() const { return m_axisY; }
    virtual const VECTOR3& SetAxisY(float x, float y, float z);
    virtual const VECTOR3& GetAxisZ() const { return m_axisZ; }
    virtual const VECTOR3& SetAxisZ(float x, float y, float z);
    virtual const VECTOR3& GetOrigin() const { return m_origin; }
    virtual const VECTOR3& SetOrigin(float x, float y, float z);
    virtual bool IsRightHanded() const { return true; }
    // Z = (0, 1, 0), X = Perpendicular(Z) = (-1, 0, 0), Y = (0, 0, 1), origin 0.
    virtual void Reset();
    // (X . v, Z . v, Y . v).
    virtual VECTOR3 WorldToFrameVector(const VECTOR3& v) const;
    virtual VECTOR3 WorldToFramePoint(const VECTOR3& p) const;
    virtual VECTOR3 FrameToWorldPoint(const VECTOR3& q) const;
    // X * q.x + Z * q.y + Y * q.z.
    virtual VECTOR3 FrameToWorldVector(const VECTOR3& q) const;
    // X = Z x Y (right-handed), normalised when not zero.
    virtual void RebuildAxisX();
    // Z = v as given; rebuild X; Y = X x Z.
    virtual void SetForward(const VECTOR3& v);
    // Y = up as given, then SetForwardNormalized(v).
    virtual void SetForwardAndUp(const VECTOR3& v, const VECTOR3& up);
    // v normalised when not zero, then SetForward.
    virtual void SetForwardNormalized(const VECTOR3& v);
    // A quarter turn in the ground plane: (-v.y, v.x, v.z).
    virtual VECTOR3 Perpendicular(const VECTOR3& v) const;
    // The vector turned a quarter turn about the frame's up axis.
    virtual VECTOR3 TurnQuarter(const VECTOR3& v) const;

private:
    VECTOR3 m_axisX;
    VECTOR3 m_axisY;
    VECTOR3 m_axisZ;
    VECTOR3 m_origin;
};
