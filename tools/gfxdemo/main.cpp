// A lit, textured, rotating cube through the graphics device: in a window
// when there is a display, otherwise one frame rendered headless and written
// as a PNG to look at.
//
//   gfxdemo [--frames N] [--png FILE] [--size WxH] [--angle RADIANS]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "platform/gfx/Direct3D.h"
#include "platform/gfx/math/Math3D.h"
#include "platform/window/Window.h"

namespace {

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u0, v0, u1, v1;
};

// Six faces, four corners each, their triangles wound clockwise seen from
// outside (the side the default culling keeps).
void BuildCube(std::vector<Vertex>& vertices, std::vector<uint16_t>& indices)
{
    const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        const float nx = n[f][0], ny = n[f][1], nz = n[f][2];
        // Two axes across the face; the corners below then run clockwise seen from outside.
        float ux = 0, uy = 1, uz = 0;
        if (ny != 0) {
            ux = 0;
            uy = 0;
            uz = ny > 0 ? -1.0f : 1.0f;
        }
        const float rx = uy * nz - uz * ny, ry = uz * nx - ux * nz, rz = ux * ny - uy * nx;
        const uint16_t base = uint16_t(vertices.size());
        const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
        for (const auto& c : corners) {
            Vertex v{};
            v.x = nx + c[0] * rx + c[1] * ux;
            v.y = ny + c[0] * ry + c[1] * uy;
            v.z = nz + c[0] * rz + c[1] * uz;
            v.nx = nx;
            v.ny = ny;
            v.nz = nz;
            v.diffuse = 0xffffffffu;
            v.u0 = (c[0] + 1) * 0.5f;
            v.v0 = (1 - c[1]) * 0.5f;
            vertices.push_back(v);
        }
        for (uint16_t i : {0, 2, 1, 0, 3, 2})
            indices.push_back(uint16_t(base + i));
    }
}

bool Fill(GfxBuffer* buffer, const void* data, size_t size)
{
    void* p = nullptr;
    if (FAILED(buffer->Lock(0, 0, &p, 0)))
        return false;
    std::memcpy(p, data, size);
    buffer->Unlock();
    return true;
}

GfxTexture* MakeChecker(GfxDevice* device)
{
    GfxTexture* texture = nullptr;
    if (FAILED(device->CreateTexture(64, 64, 0, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &texture, nullptr)))
        return nullptr;
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        GfxSurfaceDesc desc;
        texture->GetLevelDesc(level, &desc);
        GfxLockedRect rect;
        if (FAILED(texture->LockRect(level, &rect, nullptr, 0)))
            continue;
        const uint32_t cell = std::max(1u, desc.Width / 8);
        for (uint32_t y = 0; y < desc.Height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch);
            for (uint32_t x = 0; x < desc.Width; ++x)
                row[x] = ((x / cell + y / cell) & 1) ? 0xffe0a040u : 0xff305080u;
        }
        texture->UnlockRect(level);
    }
    return texture;
}

void SetStates(GfxDevice* device, uint32_t width, uint32_t height, GfxTexture* texture)
{
    MATRIX view, proj;
    const VECTOR3 eye(0, 1.8f, -4.5f), at(0, 0, 0), up(0, 1, 0);
    MatrixLookAtLH(&view, &eye, &at, &up);
    MatrixPerspectiveFovLH(&proj, ToRadian(60.0f), float(width) / float(height), 0.1f, 100.0f);
    device->SetTransform(GFXTS_VIEW, &view);
    device->SetTransform(GFXTS_PROJECTION, &proj);
    device->SetRenderState(GFXRS_LIGHTING, 1);
    device->SetRenderState(GFXRS_ZENABLE, 1);
    device->SetRenderState(GFXRS_ZFUNC, GFXCMP_LESSEQUAL);
    device->SetRenderState(GFXRS_CULLMODE, GFXCULL_CCW);
    device->SetRenderState(GFXRS_AMBIENT, 0xff303030u);
    device->SetRenderState(GFXRS_SPECULARENABLE, 1);
    for (GfxRenderStateType source : {GFXRS_DIFFUSEMATERIALSOURCE, GFXRS_AMBIENTMATERIALSOURCE,
                                      GFXRS_SPECULARMATERIALSOURCE})
        device->SetRenderState(source, GFXMCS_MATERIAL);
    GfxMaterial material;
    material.Diffuse = COLORVALUE(1, 1, 1, 1);
    material.Ambient = COLORVALUE(1, 1, 1, 1);
    material.Specular = COLORVALUE(0.3f, 0.3f, 0.3f, 1);
    material.Power = 10;
    device->SetMaterial(&material);
    GfxLight light;
    light.Type = GFXLIGHT_DIRECTIONAL;
    light.Diffuse = COLORVALUE(1.0f, 0.95f, 0.85f, 0);
    light.Specular = COLORVALUE(1, 1, 1, 0);
    light.Direction = VECTOR3(0.5f, -0.7f, 0.6f);
    device->SetLight(0, &light);
    device->LightEnable(0, true);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_MODULATE);
    device->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_TEXTURE);
    device->SetTextureStageState(0, GFXTSS_COLORARG2, GFXTA_DIFFUSE);
    device->SetSamplerState(0, GFXSAMP_MINFILTER, GFXTEXF_LINEAR);
    device->SetSamplerState(0, GFXSAMP_MAGFILTER, GFXTEXF_LINEAR);
    device->SetSamplerState(0, GFXSAMP_MIPFILTER, GFXTEXF_LINEAR);
    device->SetFVF(GFXFVF_SCENEVERTEX);
}

bool DrawFrame(GfxDevice* device, float angle, uint32_t indexCount, uint32_t vertexCount)
{
    MATRIX spin, tilt, world;
    MatrixRotationY(&spin, angle);
    MatrixRotationX(&tilt, angle * 0.4f);
    world = spin * tilt;
    device->SetTransform(GFXTS_WORLD, &world);
    device->Clear(0, nullptr, GFXCLEAR_TARGET | GFXCLEAR_ZBUFFER, 0xff101820u, 1.0f, 0);
    if (FAILED(device->BeginScene()))
        return false;
    const HRESULT hr = device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, vertexCount, 0, indexCount / 3);
    device->EndScene();
    return SUCCEEDED(hr);
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = 600;
    std::string png = "gfxdemo.png";
    uint32_t width = 640, height = 480;
    float angle = 0.6f;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            png = argv[++i];
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || width == 0 || height == 0) {
                width = 640;
                height = 480;
            }
        } else if (!std::strcmp(argv[i], "--angle") && i + 1 < argc)
            angle = float(std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: gfxdemo [--frames N] [--png FILE] [--size WxH] [--angle RADIANS]\n");
            return 2;
        }
    }

    std::string error;
    PlatformWindowDesc desc;
    desc.title = "Kovrant graphics demo";
    desc.width = int(width);
    desc.height = int(height);
    std::unique_ptr<PlatformWindow> window = PlatformWindow::Create(desc, &error);
    if (!window) {
        std::fprintf(stderr, "gfxdemo: %s\n", error.c_str());
        return 1;
    }
    GfxDirect3D* d3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
    GfxPresentParameters pp;
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = GFXFMT_A8R8G8B8;
    pp.BackBufferCount = 1;
    pp.Windowed = true;
    pp.EnableAutoDepthStencil = true;
    pp.AutoDepthStencilFormat = GFXFMT_D16;
    pp.PresentationInterval = GFXPRESENT_INTERVAL_IMMEDIATE;
    pp.hDeviceWindow = window.get();
    GfxDevice* device = nullptr;
    if (FAILED(d3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, window.get(),
                                 GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device))) {
        std::fprintf(stderr, "gfxdemo: no graphics device\n");
        d3d->Release();
        return 1;
    }

    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    BuildCube(vertices, indices);
    GfxVertexBuffer* vb = nullptr;
    GfxIndexBuffer* ib = nullptr;
    device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(Vertex)), GFXUSAGE_WRITEONLY, GFXFVF_SCENEVERTEX,
                               GFXPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer(uint32_t(indices.size() * 2), GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED,
                              &ib, nullptr);
    GfxTexture* texture = MakeChecker(device);
    int status = 0;
    if (!vb || !ib || !texture || !Fill(vb, vertices.data(), vertices.size() * sizeof(Vertex)) ||
        !Fill(ib, indices.data(), indices.size() * 2)) {
        std::fprintf(stderr, "gfxdemo: resources could not be made\n");
        status = 1;
    } else {
        SetStates(device, width, height, texture);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
        if (window->IsVirtual()) {
            if (!DrawFrame(device, angle, uint32_t(indices.size()), uint32_t(vertices.size()))) {
                status = 1;
            } else {
                std::vector<uint32_t> argb;
                uint32_t w = 0, h = 0;
                device->ReadBackBuffer(argb, &w, &h);
                std::vector<uint8_t> rgba(argb.size() * 4);
                for (size_t i = 0; i < argb.size(); ++i) {
                    rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
                    rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
                    rgba[i * 4 + 2] = uint8_t(argb[i]);
                    rgba[i * 4 + 3] = 0xff;
                }
                if (!stbi_write_png(png.c_str(), int(w), int(h), 4, rgba.data(), int(w * 4))) {
                    std::fprintf(stderr, "gfxdemo: could not write %s\n", png.c_str());
                    status = 1;
                } else {
                    std::printf("gfxdemo: headless frame written to %s (%ux%u)\n", png.c_str(), w, h);
                }
            }
        } else {
            window->Show();
            const auto start = std::chrono::steady_clock::now();
            for (int frame = 0; frame < frames; ++frame) {
                const float t = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
                DrawFrame(device, t, uint32_t(indices.size()), uint32_t(vertices.size()));
                device->Present();
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
    }
    if (texture)
        texture->Release();
    if (ib)
        ib->Release();
    if (vb)
        vb->Release();
    device->Release();
    d3d->Release();
    return status;
}
