// The loading screen of CPRender: drawn and presented outside the frame.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/image/TextureLoader.h"
#include "render/Render.h"
#include "render/RenderError.h"
#include "render/ScreenCapture.h"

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
    if (FindScreenCaptureRequest("KOVRANT_TEST_SAVE_LOADING", percent, path))
        SaveBackBuffer(m_device, path, "the loading screen");
}
