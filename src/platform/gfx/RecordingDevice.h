#pragma once
// A device that draws nothing: it keeps the full state, the resources with
// their pool accounting, the loss model and a trace of every call (draws
// with the whole state and the vertices they read), for logic tests.
#include "platform/gfx/DeviceBase.h"

class GfxRecordingDevice : public GfxDeviceBase
{
public:
    // direct3d may be null. The parameters are resolved (sizes left at 0
    // become 640x480) and the trace starts enabled.
    static GfxRecordingDevice* Create(GfxDirect3D* direct3d, const GfxPresentParameters& parameters,
                                      const GfxCaps& caps = GfxCaps());

    // Every program compiles, unless failures are asked for (to test fallbacks).
    void SetProgramsFail(bool fail) { m_programsFail = fail; }
    uint32_t GetDrawCount() const { return m_drawCount; }
    uint32_t GetClearCount() const { return m_clearCount; }

protected:
    bool OnBackBufferChanged() override { return true; }
    HRESULT OnClear(uint32_t, const GfxRect*, uint32_t, GfxColor, float, uint32_t) override
    {
        ++m_clearCount;
        return S_OK;
    }
    HRESULT OnDraw(const GfxDrawCall&) override
    {
        ++m_drawCount;
        return S_OK;
    }
    HRESULT OnPresent() override { return S_OK; }
    HRESULT OnStretchRect(GfxSurface*, const GfxRect&, GfxSurface*, const GfxRect&, GfxTextureFilterType) override
    {
        return S_OK;
    }
    HRESULT OnCreateProgram(GfxProgram*, std::string* errors) override;

private:
    GfxRecordingDevice(GfxDirect3D* direct3d, const GfxCaps& caps) : GfxDeviceBase(direct3d, caps) {}

    bool m_programsFail = false;
    uint32_t m_drawCount = 0;
    uint32_t m_clearCount = 0;
};
