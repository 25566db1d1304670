// The device logic every backend shares, on the recording device: locks,
// resource accounting, loss and Reset, defaults, the trace.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gfx/Direct3D.h"
#include "platform/gfx/RecordingDevice.h"

namespace {

class GfxRecordingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GfxPresentParameters pp;
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 48;
        pp.BackBufferFormat = GFXFMT_A8R8G8B8;
        pp.EnableAutoDepthStencil = true;
        pp.AutoDepthStencilFormat = GFXFMT_D16;
        m_parameters = pp;
        m_device = GfxRecordingDevice::Create(nullptr, pp);
    }
    void TearDown() override { EXPECT_EQ(0u, m_device->Release()); }

    GfxVertexBuffer* MakeVertexBuffer(uint32_t length, GfxPool pool, uint32_t usage = GFXUSAGE_WRITEONLY)
    {
        GfxVertexBuffer* vb = nullptr;
        EXPECT_EQ(S_OK, m_device->CreateVertexBuffer(length, usage, GFXFVF_SCENEVERTEX, pool, &vb, nullptr));
        return vb;
    }

    GfxRecordingDevice* m_device = nullptr;
    GfxPresentParameters m_parameters;
};

TEST_F(GfxRecordingTest, LockIsBoundsChecked)
{
    struct Case {
        uint32_t offset, size;
        bool ok;
    } cases[] = {
        {0, 0, true}, {0, 96, true}, {92, 4, true}, {92, 8, false}, {96, 0, false}, {97, 0, false}, {0, 97, false},
        {0xFFFFFFF0u, 0x20, false},
    };
    GfxVertexBuffer* vb = MakeVertexBuffer(96, GFXPOOL_MANAGED);
    for (const Case& c : cases) {
        void* data = reinterpret_cast<void*>(1);
        const HRESULT hr = vb->Lock(c.offset, c.size, &data, 0);
        EXPECT_EQ(c.ok, SUCCEEDED(hr)) << c.offset << "+" << c.size;
        if (c.ok) {
            EXPECT_EQ(vb->GetData() + c.offset, data);
            EXPECT_EQ(S_OK, vb->Unlock());
        } else {
            EXPECT_EQ(GFXERR_INVALIDCALL, hr);
            EXPECT_EQ(nullptr, data);
        }
    }
    void* data = nullptr;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &data, 0));
    EXPECT_EQ(GFXERR_INVALIDCALL, vb->Lock(0, 4, &data, 0)) << "a second lock before Unlock";
    EXPECT_EQ(S_OK, vb->Unlock());
    EXPECT_EQ(GFXERR_INVALIDCALL, vb->Unlock());
    vb->Release();
}

TEST_F(GfxRecordingTest, UnlockRecordsTheWrittenRangeForTheBackend)
{
    GfxVertexBuffer* vb = MakeVertexBuffer(480, GFXPOOL_DEFAULT, GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY);
    uint32_t begin, end;
    bool discarded;
    vb->TakeDirtyRange(begin, end, discarded);
    void* data;
    ASSERT_EQ(S_OK, vb->Lock(96, 48, &data, GFXLOCK_NOSYSLOCK));
    vb->Unlock();
    ASSERT_EQ(S_OK, vb->Lock(240, 48, &data, GFXLOCK_NOSYSLOCK));
    vb->Unlock();
    ASSERT_TRUE(vb->TakeDirtyRange(begin, end, discarded));
    EXPECT_EQ(96u, begin);
    EXPECT_EQ(288u, end);
    EXPECT_FALSE(discarded);
    ASSERT_EQ(S_OK, vb->Lock(0, 48, &data, GFXLOCK_DISCARD | GFXLOCK_NOSYSLOCK));
    vb->Unlock();
    ASSERT_TRUE(vb->TakeDirtyRange(begin, end, discarded));
    EXPECT_TRUE(discarded);
    EXPECT_FALSE(vb->TakeDirtyRange(begin, end, discarded));
    vb->Release();
}

TEST_F(GfxRecordingTest, ResetIsRefusedWhileADefaultPoolObjectOrHeldSurfaceLives)
{
    enum Kind { VertexBuffer, IndexBuffer, TargetTexture, TargetSurface, HeldBackBuffer, HeldDepth, ManagedBuffer };
    struct Case {
        Kind kind;
        bool blocks;
    } cases[] = {
        {VertexBuffer, true}, {IndexBuffer, true},    {TargetTexture, true}, {TargetSurface, true},
        {HeldBackBuffer, true}, {HeldDepth, true}, {ManagedBuffer, false},
    };
    for (const Case& c : cases) {
        GfxUnknown* held = nullptr;
        switch (c.kind) {
        case VertexBuffer:
            held = MakeVertexBuffer(48, GFXPOOL_DEFAULT, GFXUSAGE_DYNAMIC | GFXUSAGE_WRITEONLY);
            break;
        case ManagedBuffer:
            held = MakeVertexBuffer(48, GFXPOOL_MANAGED);
            break;
        case IndexBuffer: {
            GfxIndexBuffer* ib = nullptr;
            ASSERT_EQ(S_OK, m_device->CreateIndexBuffer(12, GFXUSAGE_DYNAMIC, GFXFMT_INDEX16, GFXPOOL_DEFAULT, &ib,
                                                        nullptr));
            held = ib;
            break;
        }
        case TargetTexture: {
            GfxTexture* t = nullptr;
            ASSERT_EQ(S_OK, m_device->CreateTexture(512, 384, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8,
                                                    GFXPOOL_DEFAULT, &t, nullptr));
            held = t;
            break;
        }
        case TargetSurface: {
            GfxSurface* s = nullptr;
            ASSERT_EQ(S_OK, m_device->CreateRenderTarget(32, 32, GFXFMT_A8R8G8B8, GFXMULTISAMPLE_NONE, 0, false, &s,
                                                         nullptr));
            held = s;
            break;
        }
        case HeldBackBuffer: {
            GfxSurface* s = nullptr;
            ASSERT_EQ(S_OK, m_device->GetRenderTarget(0, &s));
            held = s;
            break;
        }
        case HeldDepth: {
            GfxSurface* s = nullptr;
            ASSERT_EQ(S_OK, m_device->GetDepthStencilSurface(&s));
            held = s;
            break;
        }
        }
        GfxPresentParameters pp = m_parameters;
        EXPECT_EQ(c.blocks ? GFXERR_INVALIDCALL : S_OK, m_device->Reset(&pp)) << "case " << c.kind;
        if (c.blocks) {
            EXPECT_EQ(GFXERR_DEVICENOTRESET, m_device->TestCooperativeLevel()) << "case " << c.kind;
        }
        held->Release();
        pp = m_parameters;
        EXPECT_EQ(S_OK, m_device->Reset(&pp)) << "case " << c.kind << " after release";
        EXPECT_EQ(S_OK, m_device->TestCooperativeLevel());
    }
}

TEST_F(GfxRecordingTest, LossNeedsAResettableDeviceAndAReset)
{
    m_device->SimulateDeviceLoss(false);
    GfxPresentParameters pp = m_parameters;
    EXPECT_EQ(GFXERR_DEVICELOST, m_device->TestCooperativeLevel());
    EXPECT_EQ(GFXERR_DEVICELOST, m_device->Reset(&pp));
    EXPECT_EQ(S_OK, m_device->BeginScene());
    EXPECT_EQ(S_OK, m_device->EndScene());
    EXPECT_EQ(GFXERR_DEVICELOST, m_device->Present());
    m_device->AllowReset();
    EXPECT_EQ(GFXERR_DEVICENOTRESET, m_device->TestCooperativeLevel());
    GfxVertexBuffer* managed = MakeVertexBuffer(48, GFXPOOL_MANAGED);
    EXPECT_EQ(S_OK, m_device->Reset(&pp));
    EXPECT_EQ(S_OK, m_device->TestCooperativeLevel());
    EXPECT_EQ(S_OK, m_device->Present());
    EXPECT_EQ(1u, m_device->GetLiveResourceCount(GFXPOOL_MANAGED)) << "managed objects survive a reset";
    managed->Release();
}

TEST_F(GfxRecordingTest, ResetRestoresTheDefaultsAndTakesTheNewSize)
{
    struct Change {
        GfxRenderStateType state;
        uint32_t value, defaultValue;
    } changes[] = {
        {GFXRS_LIGHTING, 0, 1},
        {GFXRS_ZENABLE, 0, 1},
        {GFXRS_ALPHABLENDENABLE, 1, 0},
        {GFXRS_SRCBLEND, GFXBLEND_SRCALPHA, GFXBLEND_ONE},
        {GFXRS_CULLMODE, GFXCULL_NONE, GFXCULL_CCW},
        {GFXRS_FOGENABLE, 1, 0},
        {GFXRS_COLORVERTEX, 0, 1},
        {GFXRS_COLORWRITEENABLE, 1, 0xF},
        {GFXRS_DIFFUSEMATERIALSOURCE, GFXMCS_MATERIAL, GFXMCS_COLOR1},
    };
    for (const Change& c : changes)
        ASSERT_EQ(S_OK, m_device->SetRenderState(c.state, c.value));
    m_device->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG2);
    m_device->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_MODULATE);
    m_device->SetTextureStageState(2, GFXTSS_TEXCOORDINDEX, 0);
    m_device->SetSamplerState(0, GFXSAMP_ADDRESSU, GFXTADDRESS_CLAMP);
    GfxLight light;
    light.Type = GFXLIGHT_DIRECTIONAL;
    m_device->SetLight(3, &light);
    m_device->LightEnable(3, true);
    MATRIX world;
    world._11 = 2;
    m_device->SetTransform(GFXTS_WORLD, &world);

    GfxPresentParameters pp = m_parameters;
    pp.BackBufferWidth = 320;
    pp.BackBufferHeight = 200;
    ASSERT_EQ(S_OK, m_device->Reset(&pp));

    for (const Change& c : changes) {
        uint32_t value = 0;
        m_device->GetRenderState(c.state, &value);
        EXPECT_EQ(c.defaultValue, value) << "render state " << c.state;
    }
    const GfxDeviceState& s = m_device->GetState();
    EXPECT_EQ(uint32_t(GFXTOP_MODULATE), s.TSS(0, GFXTSS_COLOROP));
    EXPECT_EQ(uint32_t(GFXTOP_SELECTARG1), s.TSS(0, GFXTSS_ALPHAOP));
    EXPECT_EQ(uint32_t(GFXTOP_DISABLE), s.TSS(1, GFXTSS_COLOROP));
    EXPECT_EQ(2u, s.TSS(2, GFXTSS_TEXCOORDINDEX));
    EXPECT_EQ(uint32_t(GFXTADDRESS_WRAP), s.SS(0, GFXSAMP_ADDRESSU));
    EXPECT_TRUE(s.ActiveLights().empty());
    EXPECT_EQ(1.0f, s.world._11);
    GfxViewport viewport;
    m_device->GetViewport(&viewport);
    EXPECT_EQ(320u, viewport.Width);
    EXPECT_EQ(200u, viewport.Height);
    GfxSurface* back = nullptr;
    ASSERT_EQ(S_OK, m_device->GetBackBuffer(0, 0, GFXBACKBUFFER_TYPE_MONO, &back));
    GfxSurfaceDesc desc;
    back->GetDesc(&desc);
    EXPECT_EQ(320u, desc.Width);
    back->Release();
}

TEST_F(GfxRecordingTest, DrawsAreTracedWithTheirStateAndData)
{
    struct Vertex {
        float x, y, z, nx, ny, nz;
        uint32_t diffuse, specular;
        float u0, v0, u1, v1;
    };
    static_assert(sizeof(Vertex) == 48);
    GfxVertexBuffer* vb = MakeVertexBuffer(sizeof(Vertex) * 8, GFXPOOL_MANAGED);
    void* data;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &data, 0));
    auto* v = static_cast<Vertex*>(data);
    for (int i = 0; i < 8; ++i)
        v[i] = Vertex{float(i), 0, 0, 0, 0, -1, 0xffffffffu, 0, 0, 0, 0, 0};
    vb->Unlock();
    GfxIndexBuffer* ib = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateIndexBuffer(12, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_MANAGED, &ib,
                                                nullptr));
    ASSERT_EQ(S_OK, ib->Lock(0, 0, &data, 0));
    const uint16_t indices[6] = {4, 5, 6, 6, 5, 7};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    GfxTexture* texture = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateTexture(4, 4, 0, 0, GFXFMT_A8R8G8B8, GFXPOOL_MANAGED, &texture, nullptr));
    EXPECT_EQ(3u, texture->GetLevelCount());

    m_device->ClearTrace();
    ASSERT_EQ(S_OK, m_device->BeginScene());
    m_device->SetFVF(GFXFVF_SCENEVERTEX);
    m_device->SetStreamSource(0, vb, 0, sizeof(Vertex));
    m_device->SetIndices(ib);
    m_device->SetTexture(0, texture);
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 1);
    EXPECT_EQ(S_OK, m_device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 4, 4, 0, 2));
    m_device->SetRenderState(GFXRS_ALPHABLENDENABLE, 0);
    EXPECT_EQ(GFXERR_INVALIDCALL, m_device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 2, 4, 4, 0, 2))
        << "base 2 reaches vertex 9 of 8";
    EXPECT_EQ(GFXERR_INVALIDCALL, m_device->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, 0, 8, 3, 2))
        << "indices past the end of the index buffer";
    ASSERT_EQ(S_OK, m_device->EndScene());
    EXPECT_EQ(GFXERR_INVALIDCALL, m_device->DrawPrimitive(GFXPT_TRIANGLELIST, 0, 1)) << "outside a scene";

    const auto draws = m_device->FindDraws();
    ASSERT_EQ(4u, draws.size());
    const GfxTraceEntry& first = *draws[0];
    EXPECT_EQ(GfxCall::DrawIndexedPrimitive, first.call);
    EXPECT_EQ(S_OK, first.result);
    ASSERT_TRUE(first.state);
    EXPECT_EQ(1u, first.state->RS(GFXRS_ALPHABLENDENABLE));
    EXPECT_EQ(texture, first.state->textures[0]);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 6), first.indices);
    ASSERT_EQ(4u * sizeof(Vertex), first.vertices.size());
    EXPECT_EQ(4.0f, first.VertexFloat(0, 0)) << "the vertices from minIndex on";
    EXPECT_EQ(7.0f, first.VertexFloat(3, 0));
    EXPECT_EQ(GFXERR_INVALIDCALL, draws[1]->result);
    EXPECT_EQ(0u, draws[1]->state->RS(GFXRS_ALPHABLENDENABLE));
    EXPECT_EQ(1u, m_device->GetDrawCount());

    texture->Release();
    ib->Release();
    vb->Release();
}

TEST_F(GfxRecordingTest, ReleasedResourcesAreUnboundAndResourcesKeepTheirDevice)
{
    GfxVertexBuffer* vb = MakeVertexBuffer(96, GFXPOOL_MANAGED);
    GfxTexture* target = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateTexture(16, 16, 1, GFXUSAGE_RENDERTARGET, GFXFMT_A8R8G8B8, GFXPOOL_DEFAULT,
                                            &target, nullptr));
    GfxSurface* level = nullptr;
    ASSERT_EQ(S_OK, target->GetSurfaceLevel(0, &level));
    EXPECT_EQ(2u, target->GetRefCount()) << "a level surface counts on its texture";
    ASSERT_EQ(S_OK, m_device->SetRenderTarget(0, level));
    GfxViewport viewport;
    m_device->GetViewport(&viewport);
    EXPECT_EQ(16u, viewport.Width) << "a new target sets the viewport to its size";
    m_device->SetStreamSource(0, vb, 0, 48);
    m_device->SetTexture(1, target);
    level->Release();
    target->Release();
    vb->Release();
    const GfxDeviceState& s = m_device->GetState();
    EXPECT_EQ(nullptr, s.streamSource);
    EXPECT_EQ(nullptr, s.textures[1]);
    EXPECT_EQ(m_device->GetBackBufferSurface(), s.renderTarget);

    // The device lives while a resource does.
    GfxTexture* texture = nullptr;
    ASSERT_EQ(S_OK, m_device->CreateTexture(8, 8, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &texture, nullptr));
    m_device->AddRef();
    EXPECT_EQ(2u, m_device->Release());
    GfxDevice* owner = nullptr;
    ASSERT_EQ(S_OK, texture->GetDevice(&owner));
    EXPECT_EQ(m_device, owner);
    owner->Release();
    texture->Release();
}

TEST_F(GfxRecordingTest, TextureLocksFollowPoolAndUsage)
{
    struct Case {
        GfxPool pool;
        uint32_t usage;
        bool lockable;
    } cases[] = {
        {GFXPOOL_MANAGED, 0, true},
        {GFXPOOL_DEFAULT, GFXUSAGE_DYNAMIC, true},
        {GFXPOOL_DEFAULT, 0, false},
        {GFXPOOL_DEFAULT, GFXUSAGE_RENDERTARGET, false},
    };
    for (const Case& c : cases) {
        GfxTexture* t = nullptr;
        ASSERT_EQ(S_OK, m_device->CreateTexture(8, 4, 1, c.usage, GFXFMT_R5G6B5, c.pool, &t, nullptr));
        GfxLockedRect rect;
        EXPECT_EQ(c.lockable, SUCCEEDED(t->LockRect(0, &rect, nullptr, 0))) << c.pool << "/" << c.usage;
        if (c.lockable) {
            EXPECT_EQ(16, rect.Pitch);
            GfxRect part{2, 1, 4, 3};
            EXPECT_EQ(GFXERR_INVALIDCALL, t->LockRect(0, &rect, &part, 0)) << "already locked";
            t->UnlockRect(0);
            ASSERT_EQ(S_OK, t->LockRect(0, &rect, &part, 0));
            EXPECT_EQ(t->GetLevel(0, 0)->data.data() + 16 + 4, rect.pBits);
            t->UnlockRect(0);
            GfxRect outside{6, 0, 9, 1};
            EXPECT_EQ(GFXERR_INVALIDCALL, t->LockRect(0, &rect, &outside, 0));
        }
        t->Release();
    }
}

TEST(GfxDirect3DTest, FactoryChecksAndDeviceCreation)
{
    EXPECT_EQ(nullptr, GfxDirect3D::Create(31));
    GfxDirect3D* d3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::Recording);
    ASSERT_NE(nullptr, d3d);
    EXPECT_EQ(S_OK, d3d->CheckDeviceType(0, GFXDEVTYPE_HAL, GFXFMT_A8R8G8B8, GFXFMT_A8R8G8B8, false));
    d3d->SetFormatAvailable(GFXFMT_A1R5G5B5, false);
    EXPECT_EQ(GFXERR_NOTAVAILABLE, d3d->CheckDeviceType(0, GFXDEVTYPE_HAL, GFXFMT_A1R5G5B5, GFXFMT_A1R5G5B5, false));
    uint32_t quality = 7;
    EXPECT_EQ(GFXERR_NOTAVAILABLE, d3d->CheckDeviceMultiSampleType(0, GFXDEVTYPE_HAL, GFXFMT_A8R8G8B8, false,
                                                                   GFXMULTISAMPLE_NONMASKABLE, &quality));
    EXPECT_EQ(0u, quality);
    const uint32_t modes = d3d->GetAdapterModeCount(0, GFXFMT_A8R8G8B8);
    EXPECT_GT(modes, 0u);
    GfxDisplayMode mode;
    EXPECT_EQ(S_OK, d3d->EnumAdapterModes(0, GFXFMT_A8R8G8B8, modes - 1, &mode));
    EXPECT_EQ(GFXERR_INVALIDCALL, d3d->EnumAdapterModes(0, GFXFMT_A8R8G8B8, modes, &mode));

    GfxPresentParameters pp;
    pp.Windowed = false;
    pp.BackBufferFormat = GFXFMT_UNKNOWN;
    GfxDevice* device = reinterpret_cast<GfxDevice*>(1);
    EXPECT_TRUE(FAILED(d3d->CreateDevice(0, GFXDEVTYPE_HAL, nullptr, GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                         &device)))
        << "full screen needs a format";
    EXPECT_EQ(nullptr, device);
    pp.Windowed = true;
    pp.BackBufferFormat = GFXFMT_A8R8G8B8;
    ASSERT_EQ(S_OK, d3d->CreateDevice(0, GFXDEVTYPE_HAL, nullptr, GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device));
    EXPECT_EQ(640u, pp.BackBufferWidth) << "the size is filled in";
    d3d->Release();  // the device keeps the factory
    GfxDirect3D* owner = nullptr;
    ASSERT_EQ(S_OK, device->GetDirect3D(&owner));
    owner->Release();
    EXPECT_EQ(0u, device->Release());
}

}  // namespace
