#pragma once
// What both devices share: the full state vector with its defaults, argument
// and range checks, resource creation and accounting, scenes, targets, loss
// and Reset, and an optional trace of calls. A backend adds the drawing
// through the protected hooks.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gfx/GfxDevice.h"

class GfxDirect3D;

struct GfxLightSlot {
    GfxLight light;
    bool set = false;
    bool enabled = false;
};

struct GfxDeviceState {
    uint32_t renderStates[GFX_RENDERSTATE_COUNT] = {};
    uint32_t stageStates[GFX_STAGE_COUNT][GFX_STAGESTATE_COUNT] = {};
    uint32_t samplerStates[GFX_STAGE_COUNT][GFX_SAMPLERSTATE_COUNT] = {};
    MATRIX world, view, projection;
    MATRIX textureTransforms[8];
    GfxMaterial material;
    std::vector<GfxLightSlot> lights;  // by index
    GfxViewport viewport;
    GfxRect scissor;
    uint32_t fvf = 0;
    // Bound objects: identities only, never counted. A destroyed resource is
    // unbound first.
    GfxVertexBuffer* streamSource = nullptr;
    uint32_t streamOffset = 0;
    uint32_t streamStride = 0;
    GfxIndexBuffer* indices = nullptr;
    GfxBaseTexture* textures[GFX_STAGE_COUNT] = {};
    GfxSurface* renderTarget = nullptr;
    GfxSurface* depthStencil = nullptr;
    GfxProgram* program = nullptr;

    uint32_t RS(GfxRenderStateType state) const { return renderStates[state]; }
    float RSFloat(GfxRenderStateType state) const { return GfxBitsFloat(renderStates[state]); }
    uint32_t TSS(uint32_t stage, GfxTextureStageStateType type) const { return stageStates[stage][type]; }
    uint32_t SS(uint32_t sampler, GfxSamplerStateType type) const { return samplerStates[sampler][type]; }
    // Enabled lights in index order, at most GFX_MAX_ACTIVE_LIGHTS.
    std::vector<GfxLight> ActiveLights() const;
};

// The calls a trace records.
enum class GfxCall {
    TestCooperativeLevel,
    Reset,
    Present,
    BeginScene,
    EndScene,
    Clear,
    SetTransform,
    SetRenderState,
    SetTextureStageState,
    SetSamplerState,
    SetMaterial,
    SetLight,
    LightEnable,
    SetViewport,
    SetScissorRect,
    SetFVF,
    SetStreamSource,
    SetIndices,
    SetTexture,
    SetProgram,
    SetRenderTarget,
    SetDepthStencilSurface,
    GetRenderTarget,
    GetDepthStencilSurface,
    GetBackBuffer,
    StretchRect,
    DrawPrimitive,
    DrawIndexedPrimitive,
    DrawPrimitiveUP,
    CreateVertexBuffer,
    CreateIndexBuffer,
    CreateTexture,
    CreateCubeTexture,
    CreateRenderTarget,
    CreateDepthStencilSurface,
    CreateProgram,
};
const char* GfxCallName(GfxCall call);

struct GfxTraceEntry {
    GfxCall call = GfxCall::BeginScene;
    HRESULT result = S_OK;
    // Integer arguments in call order (states and values, counts, flags).
    uint32_t args[6] = {};
    // Float arguments (Clear: z).
    float values[4] = {};
    // Object arguments in call order, as identities; they may be gone since.
    const void* objects[2] = {};
    bool deviceLost = false;
    // Draws and clears: the whole state at the call.
    std::shared_ptr<const GfxDeviceState> state;
    // Draws: the vertices read (for indexed draws from baseVertex + minIndex,
    // numVertices of them), at vertexStride, and the indices read.
    std::vector<uint8_t> vertices;
    uint32_t vertexStride = 0;
    std::vector<uint32_t> indices;

    bool IsDraw() const
    {
        return call == GfxCall::DrawPrimitive || call == GfxCall::DrawIndexedPrimitive ||
               call == GfxCall::DrawPrimitiveUP;
    }
    // Float number k of vertex i (for positions and texture coordinates).
    float VertexFloat(uint32_t vertex, uint32_t byteOffset) const;
};

// One draw as the backend receives it, after every check.
struct GfxDrawCall {
    GfxPrimitiveType type = GFXPT_TRIANGLELIST;
    uint32_t primitiveCount = 0;
    uint32_t elementCount = 0;  // vertices (or indices, when indexed) consumed
    bool indexed = false;
    bool user = false;          // vertices from caller memory
    const void* userVertices = nullptr;
    uint32_t userStride = 0;
    uint32_t startVertex = 0;   // DrawPrimitive
    int32_t baseVertex = 0;     // DrawIndexedPrimitive
    uint32_t minIndex = 0;
    uint32_t numVertices = 0;
    uint32_t startIndex = 0;
};

class GfxDeviceBase : public GfxDevice, public GfxResourceTracker
{
public:
    // --- GfxDevice ---
    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(GfxPresentParameters* parameters) override;
    HRESULT Present(const GfxRect* sourceRect = nullptr, const GfxRect* destRect = nullptr,
                    PlatformWindow* destWindow = nullptr, const void* dirtyRegion = nullptr) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(uint32_t rectCount, const GfxClearRect* rects, uint32_t flags, GfxColor color, float z,
                  uint32_t stencil) override;
    HRESULT GetDeviceCaps(GfxCaps* caps) override;
    HRESULT GetDirect3D(GfxDirect3D** direct3d) override;
    HRESULT GetPresentParameters(GfxPresentParameters* parameters) override;

    HRESULT SetTransform(GfxTransformStateType state, const MATRIX* matrix) override;
    HRESULT GetTransform(GfxTransformStateType state, MATRIX* matrix) override;
    HRESULT SetRenderState(GfxRenderStateType state, uint32_t value) override;
    HRESULT GetRenderState(GfxRenderStateType state, uint32_t* value) override;
    HRESULT SetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t value) override;
    HRESULT GetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t* value) override;
    HRESULT SetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t value) override;
    HRESULT GetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t* value) override;
    HRESULT SetMaterial(const GfxMaterial* material) override;
    HRESULT GetMaterial(GfxMaterial* material) override;
    HRESULT SetLight(uint32_t index, const GfxLight* light) override;
    HRESULT GetLight(uint32_t index, GfxLight* light) override;
    HRESULT LightEnable(uint32_t index, bool enable) override;
    HRESULT GetLightEnable(uint32_t index, bool* enabled) override;
    HRESULT SetViewport(const GfxViewport* viewport) override;
    HRESULT GetViewport(GfxViewport* viewport) override;
    HRESULT SetScissorRect(const GfxRect* rect) override;
    HRESULT GetScissorRect(GfxRect* rect) override;

    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT GetFVF(uint32_t* fvf) override;
    HRESULT SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offsetBytes,
                            uint32_t stride) override;
    HRESULT GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offsetBytes,
                            uint32_t* stride) override;
    HRESULT SetIndices(GfxIndexBuffer* buffer) override;
    HRESULT GetIndices(GfxIndexBuffer** buffer) override;
    HRESULT SetTexture(uint32_t stage, GfxBaseTexture* texture) override;
    HRESULT GetTexture(uint32_t stage, GfxBaseTexture** texture) override;

    HRESULT DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                 uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;

    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                               GfxVertexBuffer** buffer, void* sharedHandle) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                              GfxIndexBuffer** buffer, void* sharedHandle) override;
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GfxFormat format,
                          GfxPool pool, GfxTexture** texture, void* sharedHandle) override;
    HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                              GfxPool pool, GfxCubeTexture** texture, void* sharedHandle) override;
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format, GfxMultiSampleType multiSample,
                               uint32_t multiSampleQuality, bool lockable, GfxSurface** surface,
                               void* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                      GfxMultiSampleType multiSample, uint32_t multiSampleQuality, bool discard,
                                      GfxSurface** surface, void* sharedHandle) override;

    HRESULT GetRenderTarget(uint32_t index, GfxSurface** surface) override;
    HRESULT SetRenderTarget(uint32_t index, GfxSurface* surface) override;
    HRESULT GetDepthStencilSurface(GfxSurface** surface) override;
    HRESULT SetDepthStencilSurface(GfxSurface* surface) override;
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type,
                          GfxSurface** surface) override;
    HRESULT StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* dest, const GfxRect* destRect,
                        GfxTextureFilterType filter) override;

    HRESULT CreateProgram(const char* vertexGlsl, const char* fragmentGlsl, GfxProgram** program,
                          std::string* errors) override;
    HRESULT SetProgram(GfxProgram* program) override;
    HRESULT GetProgram(GfxProgram** program) override;

    void SimulateDeviceLoss(bool resettable) override;
    void AllowReset() override;
    HRESULT ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t* width, uint32_t* height) override;
    HRESULT ReadSurface(GfxSurface* surface, std::vector<uint32_t>& argb) override;
    uint32_t GetLiveResourceCount(GfxPool pool) const override;
    uint64_t GetLiveResourceBytes(GfxPool pool) const override;

    // --- GfxResourceTracker ---
    void OnResourceCreated(GfxResource* resource) override;
    void OnResourceDestroyed(GfxResource* resource) override;

    // The formats both devices take for a usage (0, RENDERTARGET or DEPTHSTENCIL).
    static bool DefaultFormatSupport(GfxFormat format, uint32_t usage);

    // --- inspection ---
    const GfxDeviceState& GetState() const { return m_state; }
    bool IsLost() const { return m_lost; }
    bool IsInScene() const { return m_inScene; }
    uint32_t GetPresentCount() const { return m_presentCount; }
    uint32_t GetResetCount() const { return m_resetCount; }
    GfxSurface* GetBackBufferSurface() const { return m_backBuffer; }
    GfxSurface* GetAutoDepthSurface() const { return m_autoDepth; }

    // Trace of calls; off unless enabled (the recording device enables it).
    // Past the limit the older half is dropped, so a long run stays bounded.
    void SetTraceEnabled(bool enabled) { m_traceEnabled = enabled; }
    void SetTraceLimit(size_t entries) { m_traceLimit = entries < 2 ? 2 : entries; }
    bool IsTraceEnabled() const { return m_traceEnabled; }
    const std::vector<GfxTraceEntry>& GetTrace() const { return m_trace; }
    void ClearTrace() { m_trace.clear(); }
    // Entries of one call, in order.
    std::vector<const GfxTraceEntry*> FindCalls(GfxCall call) const;
    // Every draw, in order.
    std::vector<const GfxTraceEntry*> FindDraws() const;

protected:
    GfxDeviceBase(GfxDirect3D* direct3d, const GfxCaps& caps);
    ~GfxDeviceBase() override;

    // Sets up the back buffer and automatic depth surface for the (resolved)
    // parameters and the default states. The backend calls it from its own
    // initialisation, after which OnBackBufferChanged runs.
    void InitialiseState(const GfxPresentParameters& parameters);
    // Fills in sizes (the window's, else 640x480) and formats left at 0.
    static void ResolveParameters(GfxPresentParameters& parameters);

    // Backend hooks; the checks are done.
    virtual bool OnBackBufferChanged() = 0;  // back buffer or depth sizes changed (create, Reset)
    virtual HRESULT OnClear(uint32_t rectCount, const GfxRect* rects, uint32_t flags, GfxColor color, float z,
                            uint32_t stencil) = 0;
    virtual HRESULT OnDraw(const GfxDrawCall& draw) = 0;
    virtual HRESULT OnPresent() = 0;
    virtual HRESULT OnStretchRect(GfxSurface* source, const GfxRect& sourceRect, GfxSurface* dest,
                                  const GfxRect& destRect, GfxTextureFilterType filter) = 0;
    virtual HRESULT OnCreateProgram(GfxProgram* program, std::string* errors) = 0;
    virtual void OnResourceGone(GfxResource* resource) {}
    virtual bool IsFormatSupported(GfxFormat format, uint32_t usage) const;

    bool OwnsSurface(const GfxSurface* surface) const;
    static bool IsColorTarget(const GfxSurface* surface);
    void SetDefaultStates();

    GfxDeviceState m_state;
    GfxPresentParameters m_parameters;
    GfxCaps m_caps;
    GfxSurface* m_backBuffer = nullptr;
    GfxSurface* m_autoDepth = nullptr;

private:
    void Trace(GfxTraceEntry&& entry);
    void TraceSimple(GfxCall call, HRESULT result, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
                     uint32_t a3 = 0, const void* o0 = nullptr, const void* o1 = nullptr);
    void TraceDraw(GfxCall call, HRESULT result, const GfxDrawCall& draw);
    HRESULT CheckDraw(GfxDrawCall& draw);
    template <class T> HRESULT FinishCreate(T* object, T** out);
    HRESULT CreateDefaultSurface(GfxCall call, uint32_t usage, uint32_t width, uint32_t height, GfxFormat format,
                                 GfxMultiSampleType multiSample, uint32_t multiSampleQuality, GfxSurface** surface,
                                 void* sharedHandle);

    GfxDirect3D* m_direct3d;
    std::unordered_set<GfxResource*> m_resources;
    // Clear's areas, kept so a frame's clears allocate nothing.
    std::vector<GfxRect> m_clearAreas;
    bool m_lost = false;
    bool m_resettable = false;
    bool m_inScene = false;
    uint32_t m_presentCount = 0;
    uint32_t m_resetCount = 0;
    bool m_traceEnabled = false;
    size_t m_traceLimit = 100000;
    std::vector<GfxTraceEntry> m_trace;
};
