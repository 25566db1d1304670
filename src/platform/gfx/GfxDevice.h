#pragma once
// The graphics device: the calls the renderer makes, shaped after the device
// it was written for, with the same result codes (S_OK, E_FAIL,
// GFXERR_INVALIDCALL, GFXERR_DEVICELOST, GFXERR_DEVICENOTRESET).
//
// Two devices implement it (both through GfxDeviceBase, which keeps the
// state, the resources and the loss model): GfxGLDevice draws with OpenGL 3.3
// core, in a window or headless; GfxRecordingDevice draws nothing and keeps a
// trace for logic tests. The factory GfxDirect3D makes either.
//
// GLSL programs (for effects)
// ---------------------------
// CreateProgram(vertexGlsl, fragmentGlsl) makes a GfxProgram; SetProgram makes
// it current (null: the whole fixed-function emulation). A null or empty
// stage is generated from the device state, as fixed-function processing
// would do it, and joined to the given stage through fixed names:
//
//   vertex inputs (attribute locations):
//     0 vec4 a_position  (x, y, z, 1; or x, y, z, rhw for pre-transformed vertices)
//     1 vec3 a_normal    2 vec4 a_diffuse (rgba 0..1)   3 vec4 a_specular
//     4 vec2 a_tex0      5 vec2 a_tex1
//   varyings, vertex to fragment:
//     vec4 v_diffuse, vec4 v_specular, vec2 v_tex0, vec2 v_tex1, float v_fog
//     (v_fog is the fog factor: 1 no fog, 0 all fog colour)
//
// Each given stage is compiled as "#version 330 core" followed by a prelude,
// then the source (a #version line in it is dropped). The prelude declares
// the inputs and varyings above that the source does not declare itself, and
// these built-ins (do not redeclare them):
//
//   uniform mat4 d3d_World, d3d_View, d3d_Proj, d3d_WorldView, d3d_ViewProj,
//                d3d_WorldViewProj;           // the device transforms; m * v == v * M
//   uniform vec4 d3d_Ambient;                 // GFXRS_AMBIENT as rgba
//   uniform vec4 d3d_FogColor;                // GFXRS_FOGCOLOR as rgba
//   uniform vec4 d3d_FogParams;               // start, end, density, mode (0 off, 1 exp, 2 exp2, 3 linear)
//   uniform vec4 d3d_ViewportSize;            // width, height, 1/width, 1/height of the viewport
//   uniform vec4 d3d_TextureFactor;           // GFXRS_TEXTUREFACTOR as rgba
//   vertex stage:
//     vec4 d3d_position(vec4 clip)            // device clip space to GL (flip, depth, half pixel): gl_Position = d3d_position(d3d_WorldViewProj * p)
//     vec4 d3d_pretransformed(vec4 xyzrhw)    // a pre-transformed vertex in pixels to gl_Position
//     float d3d_fog(vec4 viewPosition)        // the vertex fog factor for v_fog (1 when fog is off)
//     gl_ClipDistance[i]                      // clips where negative, for each bit i of GFXRS_CLIPPLANEENABLE
//   fragment stage:
//     vec4 d3d_finish(vec4 colour)            // applies fog (from v_fog) and the alpha test; write its result
//
// Uniforms of the program itself are set on the GfxProgram (SetFloats,
// SetMatrix, SetInt...). A sampler uniform is an int naming the stage whose
// texture and sampler states it reads: SetInt("tex0", 0) with SetTexture(0, t).
// The recording device accepts every program.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxResources.h"
#include "platform/gfx/GfxTypes.h"

class GfxDirect3D;

class GfxDevice : public GfxUnknown
{
public:
    // --- device and frame ---
    virtual HRESULT TestCooperativeLevel() = 0;
    // Fails with INVALIDCALL while any default-pool resource lives or a
    // reference to the back buffer or automatic depth surface is held; on
    // success every state returns to its default and the back buffer takes the
    // new size.
    virtual HRESULT Reset(GfxPresentParameters* parameters) = 0;
    virtual HRESULT Present(const GfxRect* sourceRect = nullptr, const GfxRect* destRect = nullptr,
                            PlatformWindow* destWindow = nullptr, const void* dirtyRegion = nullptr) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Clears the viewport (or the given rectangles inside it) of the current target.
    virtual HRESULT Clear(uint32_t rectCount, const GfxClearRect* rects, uint32_t flags, GfxColor color,
                          float z, uint32_t stencil) = 0;
    virtual HRESULT GetDeviceCaps(GfxCaps* caps) = 0;
    virtual HRESULT GetDirect3D(GfxDirect3D** direct3d) = 0;
    virtual HRESULT GetPresentParameters(GfxPresentParameters* parameters) = 0;

    // --- states ---
    virtual HRESULT SetTransform(GfxTransformStateType state, const MATRIX* matrix) = 0;
    virtual HRESULT GetTransform(GfxTransformStateType state, MATRIX* matrix) = 0;
    virtual HRESULT SetRenderState(GfxRenderStateType state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(GfxRenderStateType state, uint32_t* value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(uint32_t stage, GfxTextureStageStateType type, uint32_t* value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t value) = 0;
    virtual HRESULT GetSamplerState(uint32_t sampler, GfxSamplerStateType type, uint32_t* value) = 0;
    virtual HRESULT SetMaterial(const GfxMaterial* material) = 0;
    virtual HRESULT GetMaterial(GfxMaterial* material) = 0;
    virtual HRESULT SetLight(uint32_t index, const GfxLight* light) = 0;
    virtual HRESULT GetLight(uint32_t index, GfxLight* light) = 0;
    // Enabling a light never set gives it the default (white directional along +z).
    virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;
    virtual HRESULT GetLightEnable(uint32_t index, bool* enabled) = 0;
    virtual HRESULT SetViewport(const GfxViewport* viewport) = 0;
    virtual HRESULT GetViewport(GfxViewport* viewport) = 0;
    virtual HRESULT SetScissorRect(const GfxRect* rect) = 0;
    virtual HRESULT GetScissorRect(GfxRect* rect) = 0;

    // --- geometry ---
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT GetFVF(uint32_t* fvf) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t offsetBytes,
                                    uint32_t stride) = 0;
    // Adds a reference to the buffer returned.
    virtual HRESULT GetStreamSource(uint32_t stream, GfxVertexBuffer** buffer, uint32_t* offsetBytes,
                                    uint32_t* stride) = 0;
    virtual HRESULT SetIndices(GfxIndexBuffer* buffer) = 0;
    virtual HRESULT GetIndices(GfxIndexBuffer** buffer) = 0;
    virtual HRESULT SetTexture(uint32_t stage, GfxBaseTexture* texture) = 0;
    virtual HRESULT GetTexture(uint32_t stage, GfxBaseTexture** texture) = 0;

    // Draws between BeginScene and EndScene only. Ranges are checked against
    // the bound buffers: nothing is read outside them (INVALIDCALL).
    virtual HRESULT DrawPrimitive(GfxPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(GfxPrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(GfxPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;

    // --- resources ---
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                       GfxVertexBuffer** buffer, void* sharedHandle = nullptr) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                      GfxIndexBuffer** buffer, void* sharedHandle = nullptr) = 0;
    // levels 0: the full chain down to 1x1.
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  GfxFormat format, GfxPool pool, GfxTexture** texture,
                                  void* sharedHandle = nullptr) = 0;
    virtual HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, GfxFormat format,
                                      GfxPool pool, GfxCubeTexture** texture, void* sharedHandle = nullptr) = 0;
    virtual HRESULT CreateRenderTarget(uint32_t width, uint32_t height, GfxFormat format,
                                       GfxMultiSampleType multiSample, uint32_t multiSampleQuality,
                                       bool lockable, GfxSurface** surface, void* sharedHandle = nullptr) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, GfxFormat format,
                                              GfxMultiSampleType multiSample, uint32_t multiSampleQuality,
                                              bool discard, GfxSurface** surface,
                                              void* sharedHandle = nullptr) = 0;

    // --- targets ---
    // The Get calls add a reference; a held back buffer or depth surface blocks Reset.
    virtual HRESULT GetRenderTarget(uint32_t index, GfxSurface** surface) = 0;
    // Also sets the viewport to the whole target. Target 0 cannot be null.
    virtual HRESULT SetRenderTarget(uint32_t index, GfxSurface* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(GfxSurface** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(GfxSurface* surface) = 0;
    virtual HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, GfxBackBufferType type,
                                  GfxSurface** surface) = 0;
    // Copies between colour surfaces, resizing with the filter (POINT or LINEAR).
    virtual HRESULT StretchRect(GfxSurface* source, const GfxRect* sourceRect, GfxSurface* dest,
                                const GfxRect* destRect, GfxTextureFilterType filter) = 0;

    // --- GLSL programs (see the top of this file) ---
    // errors (may be null) receives the compiler's messages on failure (E_FAIL).
    virtual HRESULT CreateProgram(const char* vertexGlsl, const char* fragmentGlsl, GfxProgram** program,
                                  std::string* errors = nullptr) = 0;
    virtual HRESULT SetProgram(GfxProgram* program) = 0;
    virtual HRESULT GetProgram(GfxProgram** program) = 0;

    // --- test and tool extras ---
    // Makes the device lost: TestCooperativeLevel answers DEVICELOST, or
    // DEVICENOTRESET when resettable, and Reset is refused until then.
    virtual void SimulateDeviceLoss(bool resettable = true) = 0;
    // A lost device becomes resettable (the screen came back).
    virtual void AllowReset() = 0;
    // The current back buffer as 0xAARRGGBB, top row first. E_FAIL where the
    // device keeps no pixels (the recording device).
    virtual HRESULT ReadBackBuffer(std::vector<uint32_t>& argb, uint32_t* width, uint32_t* height) = 0;
    // The same for any colour surface (render target or texture level).
    virtual HRESULT ReadSurface(GfxSurface* surface, std::vector<uint32_t>& argb) = 0;
    // Live resources of a pool made by this device, and their bytes.
    virtual uint32_t GetLiveResourceCount(GfxPool pool) const = 0;
    virtual uint64_t GetLiveResourceBytes(GfxPool pool) const = 0;

protected:
    GfxDevice() = default;
    ~GfxDevice() override = default;
};
