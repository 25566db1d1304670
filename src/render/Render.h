#pragma once
// The renderer task, which draws the frame last in every pass. First form:
// it checks that there is a window to draw into, keeps the loading-screen
// progress and answers device restoration; the device and the frame come
// with the renderer.
#include "core/Task.h"

class CPRender : public IPTask
{
public:
    CPRender();
    ~CPRender() override;

    // Refuses (false) when there is no main window or the device cannot be made.
    bool Start() override;
    void Update() override {}
    void Stop() override;
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRender"; }

    // Draws the loading screen filled to percent (0..100).
    void DrawLoadingScreen(int percent);
    int GetLoadingPercent() const { return m_loadingPercent; }
    // Releases, resets and recreates the device's resources after a loss.
    void RestoreDevice();
    int GetRestoreCount() const { return m_restoreCount; }

private:
    int m_loadingPercent = 0;
    int m_restoreCount = 0;
};

CPRender* GetRender();
