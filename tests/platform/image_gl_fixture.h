#pragma once
// A headless GL device with a small back buffer, and a full-target
// pre-transformed quad, for the texture and effect pixel tests.
#include "platform/gfx/Direct3D.h"

#include <functional>
#include <gtest/gtest.h>

class HeadlessGLTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kSize = 4;

    struct ScreenVertex
    {
        float x, y, z, rhw;
        uint32_t diffuse;
        float u, v;
    };

    void SetUp() override
    {
        direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        ASSERT_NE(direct3d, nullptr);
        GfxPresentParameters pp;
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = GFXFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = true;
        ASSERT_EQ(direct3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, nullptr,
                                         GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  S_OK);
        ASSERT_NE(device, nullptr);
    }

    void TearDown() override
    {
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    // Fixed-function states for a textured quad sampled texel for texel.
    void TexturedQuadStates(GfxBaseTexture* texture)
    {
        device->SetRenderState(GFXRS_LIGHTING, 0);
        device->SetRenderState(GFXRS_ZENABLE, GFXZB_FALSE);
        device->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
        device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
        device->SetTextureStageState(0, GFXTSS_ALPHAOP, GFXTOP_SELECTARG1);
        device->SetTextureStageState(0, GFXTSS_ALPHAARG1, GFXTA_TEXTURE);
        device->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_POINT);
        device->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_POINT);
        device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_POINT);
    }

    // Clears, draws the quad over the whole target and reads it back.
    std::vector<uint32_t> DrawQuad(const std::function<void()>& draw = {})
    {
        EXPECT_EQ(device->Clear(0, nullptr, GFXCLEAR_TARGET, 0xFF000000u, 1.0f, 0), S_OK);
        EXPECT_EQ(device->BeginScene(), S_OK);
        device->SetFVF(GFXFVF_SCREENVERTEX);
        if (draw)
            draw();
        else
            DrawQuadPrimitive();
        EXPECT_EQ(device->EndScene(), S_OK);
        return ReadBack();
    }

    void DrawQuadPrimitive()
    {
        const float e = float(kSize) - 0.5f;
        const ScreenVertex quad[4] = {
            {-0.5f, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
            {e, -0.5f, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
            {-0.5f, e, 0.5f, 1.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
            {e, e, 0.5f, 1.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
        };
        EXPECT_EQ(device->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), S_OK);
    }

    std::vector<uint32_t> ReadBack()
    {
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        EXPECT_EQ(device->ReadBackBuffer(argb, &w, &h), S_OK);
        EXPECT_EQ(w, kSize);
        EXPECT_EQ(h, kSize);
        argb.resize(size_t(kSize) * kSize);
        return argb;
    }

    static uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

    GfxDirect3D* direct3d = nullptr;
    GfxDevice* device = nullptr;
};
