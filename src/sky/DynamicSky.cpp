#include "sky/DynamicSky.h"

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "render/Render.h"

CPDynamicSky::CPDynamicSky() = default;

CPDynamicSky::~CPDynamicSky() = default;

void CPDynamicSky::Load(const std::string& fileName)
{
    m_fileName = fileName;
    CPFileReader reader("Data\\Clouds\\" + fileName);
    m_loaded = SUCCEEDED(reader.Load());
    m_settingsSize = m_loaded ? reader.GetDataSize() : 0;
    if (!m_loaded)
        GetMessageLog()->Print(0, "Sky: \"Data\\Clouds\\%s\" could not be read; the sky stays plain\n",
                               fileName.c_str());
}

void CPDynamicSky::Render(float deltaTime)
{
    CPRender* render = GetRender();
    if (!render)
        return;
    render->ApplyLights();
    const float grey = float(kAmbientColour & 0xff) / 255.0f;
    render->SetAmbientLight(kAmbientColour, grey, grey, grey);
    render->SetSkyFog(kFogColour, 10.0f, 0.9f * float(distance));
}

namespace
{
IPSkyscape* MakeDynamicSky() { return new CPDynamicSky(); }
}

void InstallDynamicSky() { SetSkyscapeFactory(&MakeDynamicSky); }
