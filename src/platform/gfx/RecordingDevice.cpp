#include "platform/gfx/RecordingDevice.h"

GfxRecordingDevice* GfxRecordingDevice::Create(GfxDirect3D* direct3d, const GfxPresentParameters& parameters,
                                               const GfxCaps& caps)
{
    auto* device = new GfxRecordingDevice(direct3d, caps);
    GfxPresentParameters resolved = parameters;
    ResolveParameters(resolved);
    device->InitialiseState(resolved);
    device->SetTraceEnabled(true);
    return device;
}

HRESULT GfxRecordingDevice::OnCreateProgram(GfxProgram*, std::string* errors)
{
    if (!m_programsFail)
        return S_OK;
    if (errors)
        *errors = "program refused by the recording device";
    return E_FAIL;
}
