#pragma once
// The level's chase camera: its two views (the main view, which is the
// renderer's current camera, and the second view, whose sky view draws the
// sky) and the values the level sets when it loads and when a camera set is
// chosen. The level makes it at load and owns it. The chase step that eases
// these values into the views each frame belongs to the race update.
#include <memory>
#include <vector>

#include "core/MMObject.h"
#include "render/Camera.h"

class CPCamera : public IPMMObject
{
public:
    // The second view's far plane; the main view's is the setting distance.
    static constexpr float kSecondViewFar = 2000.0f;

    // Both views, near plane 1.0; the main view becomes the current camera.
    CPCamera();
    // The current camera is cleared when it is one of these views, and the
    // render passes given a view lose it.
    ~CPCamera() override;
    CPCamera(const CPCamera&) = delete;
    CPCamera& operator=(const CPCamera&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPCamera"; }

    // The distance eased to; the current one jumps there while it is 0.
    void SetDistance(float distance);
    void SetBasePitch(float pitch);
    void SetYaw(float yaw);
    // On: the camera copies the fixed eye, look-at and up instead of chasing.
    void SetFixedViewOn(bool on);
    void SetFixedView(const VECTOR3& eye, const VECTOR3& lookAt, const VECTOR3& up);

    // Gives the view to a render pass of the renderer.
    void AssignMainViewToPass(int pass);
    void AssignSecondViewToPass(int pass);

    CPPerspectiveCamera* GetMainView() const { return m_mainView.get(); }
    CPPerspectiveCamera* GetSecondView() const { return m_secondView.get(); }

    float GetDistance() const { return m_distance; }
    float GetTargetDistance() const { return m_targetDistance; }
    float GetBasePitch() const { return m_basePitch; }
    float GetYaw() const { return m_yaw; }
    bool IsFixedViewOn() const { return m_fixedViewOn; }
    const VECTOR3& GetFixedEye() const { return m_fixedEye; }
    const VECTOR3& GetFixedLookAt() const { return m_fixedLookAt; }
    const VECTOR3& GetFixedUp() const { return m_fixedUp; }
    // Set by every setter.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    std::unique_ptr<CPPerspectiveCamera> m_mainView;
    std::unique_ptr<CPPerspectiveCamera> m_secondView;
    float m_distance = 0.0f;
    float m_targetDistance = 0.0f;
    float m_yaw = -1.5707964f;
    float m_basePitch = 0.0f;
    bool m_changed = true;
    bool m_fixedViewOn = false;
    VECTOR3 m_fixedEye, m_fixedLookAt, m_fixedUp;
    std::vector<int> m_passes;
};
