#pragma once
// The level's sky, in its first form: it reads its settings file from
// "Data\Clouds" and, each frame, applies the frame's lights and sets a plain
// ambient light and fog. The dome, the clouds and the day cycle grow from
// here.
#include <string>

#include "render/DeviceResource.h"
#include "render/Skyscape.h"

class CPDynamicSky : public IPSkyscape, public IPDeviceResource
{
public:
    // The ambient light and fog colour used until the sky reads its colours.
    static constexpr unsigned kAmbientColour = 0xff808080u;
    static constexpr unsigned kFogColour = 0xff8c9bb4u;

    CPDynamicSky();
    ~CPDynamicSky() override;

    // fileName: "skyscape<n>.txt", read from "Data\Clouds". A missing file
    // is reported; the sky then still lights the frame.
    void Load(const std::string& fileName) override;
    void Render(float deltaTime) override;

    void OnDeviceLost() override {}
    void OnDeviceReset() override {}

    bool IsLoaded() const { return m_loaded; }
    const std::string& GetFileName() const { return m_fileName; }
    int GetSettingsSize() const { return m_settingsSize; }

private:
    std::string m_fileName;
    bool m_loaded = false;
    int m_settingsSize = 0;
};

// Makes CPRender::LoadSkyscape build CPDynamicSky skies.
void InstallDynamicSky();
