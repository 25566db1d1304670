#include "race/Camera.h"

#include "core/Settings.h"
#include "render/Render.h"

CPCamera::CPCamera() : m_mainView(std::make_unique<CPPerspectiveCamera>()),
                       m_secondView(std::make_unique<CPPerspectiveCamera>())
{
    for (CPPerspectiveCamera* view : {m_mainView.get(), m_secondView.get()}) {
        view->SetFieldOfView(0.0f);
        view->SetNearPlane(1.0f);
    }
    m_mainView->SetFarPlane(float(distance));
    m_secondView->SetFarPlane(kSecondViewFar);
    SetCurrentCamera(m_mainView.get());
}

CPCamera::~CPCamera()
{
    if (GetCurrentCamera() == m_mainView.get() || GetCurrentCamera() == m_secondView.get())
        SetCurrentCamera(nullptr);
    if (CPRender* render = GetRender())
        for (int pass : m_passes)
            render->SetPassCamera(pass, nullptr);
}

void CPCamera::SetDistance(float distance)
{
    m_targetDistance = distance;
    if (m_distance == 0.0f)
        m_distance = distance;
    m_changed = true;
}

void CPCamera::SetBasePitch(float pitch)
{
    m_basePitch = pitch;
    m_changed = true;
}

void CPCamera::SetYaw(float yaw)
{
    m_yaw = yaw;
    m_changed = true;
}

void CPCamera::SetFixedViewOn(bool on)
{
    m_fixedViewOn = on;
    m_changed = true;
}

void CPCamera::SetFixedView(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up)
{
    m_fixedEye = eye;
    m_fixedLookAt = lookAt;
    m_fixedUp = up;
    m_changed = true;
}

void CPCamera::AssignMainViewToPass(int pass)
{
    if (CPRender* render = GetRender()) {
        render->SetPassCamera(pass, m_mainView.get());
        m_passes.push_back(pass);
    }
}

void CPCamera::AssignSecondViewToPass(int pass)
{
    if (CPRender* render = GetRender()) {
        render->SetPassCamera(pass, m_secondView.get());
        m_passes.push_back(pass);
    }
}
