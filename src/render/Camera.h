#pragma once
// Cameras: the matrices the renderer hands to the device and the effects.
// CPBaseCamera only holds matrices (the pixel camera of the 2D passes is
// one); CPPerspectiveCamera is placed by eye, target and up, projects by
// field of view and clip distances, rebuilds lazily and keeps the six planes
// of its frustum for visibility tests.
#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"

class CPBaseCamera : public IPMMObject
{
public:
    CPBaseCamera();

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPBaseCamera"; }

    void SetView(const MATRIX& view) { m_view = view; }
    void SetProjection(const MATRIX& projection) { m_projection = projection; }

    const MATRIX& GetView() const { return m_view; }
    const MATRIX& GetProjection() const { return m_projection; }
    // The projection with its far plane at 1000 (the sky's).
    const MATRIX& GetSkyProjection() const { return m_skyProjection; }
    // A view from the origin along the viewing direction: no translation.
    const MATRIX& GetSkyView() const { return m_skyView; }
    const MATRIX& GetInverseSkyView() const { return m_inverseSkyView; }

protected:
    MATRIX m_view;
    MATRIX m_projection;
    MATRIX m_skyProjection;
    MATRIX m_skyView;
    MATRIX m_inverseSkyView;
};

class CPPerspectiveCamera : public CPBaseCamera
{
public:
    // The far plane of the sky projection, whatever the camera's own.
    static constexpr float kSkyFar = 1000.0f;

    // Frustum planes in the order they are kept.
    enum Plane { Near = 0, Far, Left, Right, Top, Bottom, PlaneCount };

    CPPerspectiveCamera();

    std::string GetClassName() const override { return "CPPerspectiveCamera"; }

    // Placing the camera marks the view for rebuilding; changing the lens
    // marks the projection. Nothing is rebuilt until BuildFrustum.
    void SetEye(const VECTOR3& eye);
    void SetTarget(const VECTOR3& target);
    void SetUp(const VECTOR3& up);
    void SetLookAt(const VECTOR3& eye, const VECTOR3& target, const VECTOR3& up);
    void SetFieldOfView(float radians);
    void SetNearPlane(float distance);
    void SetFarPlane(float distance);
    void MarkViewDirty() { m_viewDirty = true; }
    void MarkProjectionDirty() { m_projectionDirty = true; }

    // Rebuilds what is marked, then the combined matrices and the planes.
    // With nothing marked the camera stays exactly as it was, even when the
    // screen size changed since.
    void BuildFrustum();

    const VECTOR3& GetEye() const { return m_eye; }
    const VECTOR3& GetTarget() const { return m_target; }
    const VECTOR3& GetUp() const { return m_up; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetNearPlane() const { return m_near; }
    float GetFarPlane() const { return m_far; }
    bool IsViewDirty() const { return m_viewDirty; }
    bool IsProjectionDirty() const { return m_projectionDirty; }

    // Inside a plane is positive; the planes are not normalised.
    const PLANE& GetPlane(int index) const { return m_planes[index]; }
    const MATRIX& GetViewProjection() const { return m_viewProjection; }
    const MATRIX& GetInverseView() const { return m_inverseView; }
    const MATRIX& GetInverseViewProjection() const { return m_inverseViewProjection; }
    const MATRIX& GetSkyViewProjection() const { return m_skyViewProjection; }

private:
    PLANE m_planes[PlaneCount];
    VECTOR3 m_target;
    VECTOR3 m_eye;
    VECTOR3 m_up;
    float m_fieldOfView;
    float m_near;
    float m_far;
    bool m_projectionDirty = false;
    bool m_viewDirty = false;
    MATRIX m_viewProjection;
    MATRIX m_inverseView;
    MATRIX m_inverseViewProjection;
    MATRIX m_skyViewProjection;
};

// An axis-aligned box against the six planes: false when every corner lies
// on the outer side (distance 0 counts as outside) of any one plane. A box
// that crosses planes counts as inside. A null camera sees everything.
bool IsBoxInFrustum(const CPPerspectiveCamera* camera, const VECTOR3& min, const VECTOR3& max);
// The same test against planes of one's own (the view's planes carried into
// a mesh's own space): false when the box lies wholly outside one of them.
bool IsBoxInsidePlanes(const PLANE* planes, int count, const VECTOR3& min, const VECTOR3& max);

// n = (p1 - p0) x (p2 - p0), d = -(n . p0); not normalised.
void PlaneFromPoints(PLANE& out, const VECTOR3& p0, const VECTOR3& p1, const VECTOR3& p2);

// The camera whose view the frame gives the effects and whose frustum the
// game culls with; null when no level camera exists.
CPPerspectiveCamera* GetCurrentCamera();
void SetCurrentCamera(CPPerspectiveCamera* camera);
