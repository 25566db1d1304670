// The loading screen of CPRender: drawn and presented outside the frame.
#include <cstdlib>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/image/TextureLoader.h"
#include "render/Render.h"
#include "render/RenderError.h"

namespace
{
// KOVRANT_TEST_SAVE_LOADING="<percent>:<path.png>" saves the screen drawn at
// that percent, so whole-program tests can look at it; several requests are
// separated by ";".
bool SaveRequest(int percent, std::string& path)
{
    const char* request = std::getenv("KOVRANT_TEST_SAVE_LOADING");
    if (!request)
        return false;
    const std::string text(request);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0)
            continue;
        char* stop = nullptr;
        const long wanted = std::strtol(item.c_str(), &stop, 10);
        if (stop != item.c_str() + colon || wanted != percent || colon + 1 >= item.size())
            continue;
        path = item.substr(colon + 1);
        return true;
    }
    return false;
}
}

bool CPRender::LoadLoadingTexture(GfxTexture*& texture, const char* path)
{
    if (texture)
        return true;
    CPFileReader reader(path);
    if (FAILED(reader.Load()) || reader.GetDataSize() <= 0) {
        GetMessageLog()->Print(0, "Render: the loading screen image \"%s\" could not be read\n", path);
        return false;
    }
    HRESULT hr = GfxCreateTextureFromFileInMemoryEx(
        m_device, reader.GetData(), uint32_t(reader.GetDataSize()), GFX_DEFAULT, GFX_DEFAULT, GFX_DEFAULT, 0,
        GFXFMT_UNKNOWN, GFXPOOL_MANAGED, GFX_DEFAULT, GFX_FILTER_BOX | GFX_FILTER_DITHER, 0, nullptr, nullptr,
        &texture);
    if (FAILED(hr)) {
        ReportDeviceError("Render\\PRender", __LINE__, "CreateTextureFromFileInMemoryEx", hr);
        texture = nullptr;
        return false;
    }
    return true;
}

void CPRender::DrawLoadingScreen(int percent)
{
    if (!m_device)
        return;
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    GfxDevice* d = m_device;
    // Tried again on every call until they load.
    LoadLoadingTexture(m_loadingBackground, "data\\textures\\back2.jpg");
    LoadLoadingTexture(m_loadingBar, "data\\textures\\load.tga");

    d->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
    d->BeginScene();
    MATRIX identity;
    MatrixIdentity(&identity);
    d->SetTransform(GFXTS_WORLD, &identity);
    d->SetTransform(GFXTS_VIEW, &identity);
    d->SetTransform(GFXTS_PROJECTION, &identity);

    d->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    d->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
    d->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    d->SetRenderState(GFXRS_ZWRITEENABLE, 0);
    d->SetRenderState(GFXRS_ZENABLE, GFXZB_FALSE);
    d->SetRenderState(GFXRS_LIGHTING, 0);
    d->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
    d->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFXRS_FOGENABLE, 0);
    d->SetFVF(GFXFVF_SCREENVERTEX);
    d->SetTexture(0, m_loadingBackground);

    // Only the top three quarters of the background image are shown.
    const float w = float(screenWidth), h = float(screenHeight);
    const CPScreenVertex background[4] = {
        {w - 0.5f, -0.5f, 1.0f, 1.0f, 0, 1.0f, 0.0f},
        {w - 0.5f, h - 0.5f, 1.0f, 1.0f, 0, 1.0f, 0.75f},
        {-0.5f, -0.5f, 1.0f, 1.0f, 0, 0.0f, 0.0f},
        {-0.5f, h - 0.5f, 1.0f, 1.0f, 0, 0.0f, 0.75f},
    };
    d->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, background, sizeof(CPScreenVertex));

    // The bar is laid out on a 1024 x 768 screen and scaled to this one, so
    // it shows whole at every resolution. Its texture repeats once per percent.
    const float sx = w / 1024.0f, sy = h / 768.0f;
    const float right = float(percent) * 10.24f * sx;
    const float top = 753.0f * sy, bottom = 768.0f * sy;
    const float u = float(percent);
    d->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    d->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
    d->SetTexture(0, m_loadingBar);
    const CPScreenVertex bar[4] = {
        {right, top, 1.0f, 1.0f, 0xffffffffu, u, 0.0f},
        {right, bottom, 1.0f, 1.0f, 0xffffffffu, u, 1.0f},
        {0.0f, top, 1.0f, 1.0f, 0xffffffffu, 0.0f, 0.0f},
        {0.0f, bottom, 1.0f, 1.0f, 0xffffffffu, 0.0f, 1.0f},
    };
    d->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, bar, sizeof(CPScreenVertex));
    d->EndScene();
    SaveLoadingScreenIfAsked(percent);
    d->Present(nullptr, nullptr, nullptr, nullptr);
}

void CPRender::SaveLoadingScreenIfAsked(int percent)
{
    std::string path;
    if (!SaveRequest(percent, path))
        return;
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
    if (FAILED(m_device->ReadBackBuffer(argb, &width, &height)) || argb.size() != size_t(width) * height) {
        GetMessageLog()->Print(0, "Render: the loading screen could not be read back for \"%s\"\n", path.c_str());
        return;
    }
    std::vector<unsigned char> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        rgba[i * 4 + 0] = (argb[i] >> 16) & 0xff;
        rgba[i * 4 + 1] = (argb[i] >> 8) & 0xff;
        rgba[i * 4 + 2] = argb[i] & 0xff;
        rgba[i * 4 + 3] = (argb[i] >> 24) & 0xff;
    }
    if (!stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width * 4)))
        GetMessageLog()->Print(0, "Render: the loading screen could not be written to \"%s\"\n", path.c_str());
}
