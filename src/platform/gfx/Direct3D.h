#pragma once
// The graphics factory: display modes, format checks, capabilities and
// device creation. It makes GL devices (the game, the GL tests) or recording
// devices (logic tests); which one is chosen per factory, with a process-wide
// default that tests can switch.
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTypes.h"

enum class GfxBackend { GL, Recording };

class GfxDirect3D : public GfxUnknown
{
public:
    // Null when the version is not GFX_SDK_VERSION (32).
    static GfxDirect3D* Create(uint32_t sdkVersion);
    static GfxDirect3D* Create(uint32_t sdkVersion, GfxBackend backend);
    // The backend Create(version) uses. Starts as GL, or Recording when the
    // environment has KOVRANT_GFX=recording.
    static void SetDefaultBackend(GfxBackend backend);
    static GfxBackend GetDefaultBackend();

    GfxBackend GetBackend() const { return m_backend; }

    uint32_t GetAdapterCount() const { return 1; }
    HRESULT GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* mode);
    // Modes of a display format (16- and 32-bit formats are accepted).
    uint32_t GetAdapterModeCount(uint32_t adapter, GfxFormat format);
    HRESULT EnumAdapterModes(uint32_t adapter, GfxFormat format, uint32_t mode, GfxDisplayMode* out);
    // S_OK when the back-buffer format can be used, NOTAVAILABLE otherwise.
    HRESULT CheckDeviceType(uint32_t adapter, GfxDevType type, GfxFormat adapterFormat,
                            GfxFormat backBufferFormat, bool windowed);
    HRESULT CheckDeviceFormat(uint32_t adapter, GfxDevType type, GfxFormat adapterFormat, uint32_t usage,
                              GfxResourceType resourceType, GfxFormat checkFormat);
    // qualityLevels (may be null) receives the number of quality levels.
    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, GfxDevType type, GfxFormat surfaceFormat,
                                       bool windowed, GfxMultiSampleType multiSample,
                                       uint32_t* qualityLevels);
    HRESULT GetDeviceCaps(uint32_t adapter, GfxDevType type, GfxCaps* caps);
    // A GL device in the window of the parameters (or the focus window), or
    // headless when there is none or it is virtual; a recording device for
    // the recording backend.
    HRESULT CreateDevice(uint32_t adapter, GfxDevType type, PlatformWindow* focusWindow,
                         uint32_t behaviourFlags, GfxPresentParameters* parameters, GfxDevice** device);

    // --- test extras: what the factory reports ---
    void SetModes(const std::vector<GfxDisplayMode>& modes);
    void SetCaps(const GfxCaps& caps) { m_caps = caps; }
    // Back-buffer formats CheckDeviceType refuses.
    void SetFormatAvailable(GfxFormat format, bool available);
    // Quality levels of NONMASKABLE multisampling; 0 (the default) refuses it.
    void SetMultiSampleQualityLevels(uint32_t levels) { m_multiSampleLevels = levels; }

private:
    explicit GfxDirect3D(GfxBackend backend);
    ~GfxDirect3D() override = default;

    const std::vector<GfxDisplayMode>& Modes();
    static bool IsDisplayFormat(GfxFormat format);

    GfxBackend m_backend;
    GfxCaps m_caps;
    std::vector<GfxDisplayMode> m_modes;
    bool m_modesSet = false;
    std::map<uint32_t, bool> m_formatAvailable;
    uint32_t m_multiSampleLevels = 0;
};
