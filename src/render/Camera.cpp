#include "render/Camera.h"

#include <algorithm>

#include "core/Settings.h"

namespace
{
CPSmartPtr<CPPerspectiveCamera>& CurrentCamera()
{
    static CPSmartPtr<CPPerspectiveCamera> camera;
    return camera;
}

MATRIX Identity()
{
    MATRIX m;
    MatrixIdentity(&m);
    return m;
}

// The inverse, or identity for a singular matrix (a degenerate placement
// must not leave garbage behind).
MATRIX InverseOf(const MATRIX& m)
{
    MATRIX out;
    if (!MatrixInverse(&out, nullptr, &m))
        MatrixIdentity(&out);
    return out;
}
}

CPBaseCamera::CPBaseCamera()
    : m_view(Identity()), m_projection(Identity()), m_skyProjection(Identity()), m_skyView(Identity()),
      m_inverseSkyView(Identity())
{
}

CPPerspectiveCamera::CPPerspectiveCamera()
    : m_target(0.0f, 1.0f, 0.0f), m_eye(0.0f, 0.0f, 0.0f), m_up(0.0f, 0.0f, 1.0f), m_fieldOfView(ToRadian(60.0f)),
      m_near(1.0f), m_far(1000.0f), m_viewProjection(Identity()), m_inverseView(Identity()),
      m_inverseViewProjection(Identity()), m_skyViewProjection(Identity())
{
}

void CPPerspectiveCamera::SetEye(const VECTOR3& eye)
{
    m_eye = eye;
    m_viewDirty = true;
}

void CPPerspectiveCamera::SetTarget(const VECTOR3& target)
{
    m_target = target;
    m_viewDirty = true;
}

void CPPerspectiveCamera::SetUp(const VECTOR3& up)
{
    m_up = up;
    m_viewDirty = true;
}

void CPPerspectiveCamera::SetLookAt(const VECTOR3& eye, const VECTOR3& target, const VECTOR3& up)
{
    m_eye = eye;
    m_target = target;
    m_up = up;
    m_viewDirty = true;
}

void CPPerspectiveCamera::SetFieldOfView(float radians)
{
    m_fieldOfView = radians;
    m_projectionDirty = true;
}

void CPPerspectiveCamera::SetNearPlane(float distance)
{
    m_near = distance;
    m_projectionDirty = true;
}

void CPPerspectiveCamera::SetFarPlane(float distance)
{
    m_far = distance;
    m_projectionDirty = true;
}

void CPPerspectiveCamera::BuildFrustum()
{
    const bool rebuild = m_viewDirty || m_projectionDirty;
    if (m_viewDirty) {
        MatrixLookAtLH(&m_view, &m_eye, &m_target, &m_up);
        m_viewDirty = false;
        m_inverseView = InverseOf(m_view);
        VECTOR3 direction = m_target - m_eye;
        Vec3Normalize(&direction, &direction);
        const VECTOR3 origin(0.0f, 0.0f, 0.0f);
        MatrixLookAtLH(&m_skyView, &origin, &direction, &m_up);
        m_inverseSkyView = InverseOf(m_skyView);
    }
    if (m_projectionDirty) {
        const float aspect = screenHeight != 0 ? float(screenWidth) / float(screenHeight) : 4.0f / 3.0f;
        MatrixPerspectiveFovLH(&m_projection, m_fieldOfView, aspect, m_near, m_far);
        MatrixPerspectiveFovLH(&m_skyProjection, m_fieldOfView, aspect, m_near, kSkyFar);
        m_projectionDirty = false;
    }
    if (!rebuild)
        return;

    m_viewProjection = m_view * m_projection;
    m_skyViewProjection = m_skyView * m_skyProjection;
    m_inverseViewProjection = InverseOf(m_viewProjection);

    // The frustum's corners in the world: near four first, then far four.
    VECTOR3 corners[8];
    for (int i = 0; i < 8; ++i) {
        const VECTOR4 clip(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f, 1.0f);
        VECTOR4 world;
        Vec4Transform(&world, &clip, &m_inverseViewProjection);
        const float w = world.w != 0.0f ? world.w : 1.0f;
        corners[i] = VECTOR3(world.x / w, world.y / w, world.z / w);
    }
    // With these windings every normal points inwards.
    PlaneFromPoints(m_planes[Near], corners[0], corners[1], corners[2]);
    PlaneFromPoints(m_planes[Far], corners[6], corners[7], corners[5]);
    PlaneFromPoints(m_planes[Left], corners[2], corners[6], corners[4]);
    PlaneFromPoints(m_planes[Right], corners[7], corners[3], corners[5]);
    PlaneFromPoints(m_planes[Top], corners[2], corners[3], corners[6]);
    PlaneFromPoints(m_planes[Bottom], corners[1], corners[0], corners[4]);
}

bool IsBoxInFrustum(const CPPerspectiveCamera* camera, const VECTOR3& min, const VECTOR3& max)
{
    if (!camera)
        return true;
    return IsBoxInsidePlanes(&camera->GetPlane(0), CPPerspectiveCamera::PlaneCount, min, max);
}

bool IsBoxInsidePlanes(const PLANE* planes, int count, const VECTOR3& min, const VECTOR3& max)
{
    // A plane leaves the box out when no corner lies on its inner side. The
    // corner that lies furthest in takes, on each axis, the larger of the two
    // products; rounding keeps the order of products and sums, so asking that
    // sum alone answers as asking all eight corners (an inverted box too).
    for (int p = 0; p < count; ++p) {
        const PLANE& plane = planes[p];
        const float x = std::max(plane.a * min.x, plane.a * max.x);
        const float y = std::max(plane.b * min.y, plane.b * max.y);
        const float z = std::max(plane.c * min.z, plane.c * max.z);
        if (!(x + y + z + plane.d > 0.0f))
            return false;
    }
    return true;
}

void PlaneFromPoints(PLANE& out, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& p2)
{
    PlaneFromPoints(&out, &p0, &p1, &p2);
}

CPPerspectiveCamera* GetCurrentCamera() { return CurrentCamera().Get(); }

void SetCurrentCamera(CPPerspectiveCamera* camera) { CurrentCamera() = camera; }
