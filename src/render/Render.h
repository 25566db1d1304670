#pragma once
// The renderer: one kernel task (priority 10000, so it runs last in every
// pass) that owns the graphics device, the render queue, the root render
// block, the per-frame light queue, the screen fade, the blur grid, the
// named buffers and the level's sky. Game code never draws: it submits to
// the root block, and Update turns the submissions into one frame.
#include <memory>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "core/Task.h"
#include "platform/gfx/Direct3D.h"
#include "platform/gfx/GfxDevice.h"
#include "render/BlurGrid.h"
#include "render/Camera.h"
#include "render/NamedBuffers.h"
#include "render/RenderQueue.h"
#include "render/Vertex.h"

class CPBloom;
class CPMaterial;
class CPIVBlock;
class GfxEffect;
class CPRenderBlock;
class IPSkyscape;

// The full-screen post-processing the frame calls at its fixed points: the
// capture before the first pass of key 120 or more, the composite before the
// first later pass of key 195 or more.
class IPPostProcess
{
public:
    virtual ~IPPostProcess() = default;
    virtual HRESULT Restore(GfxDevice* device) = 0;
    virtual void ReleaseTargets() = 0;
    virtual void ReleaseResources() = 0;
    virtual HRESULT BeginFrame() = 0;
    virtual HRESULT Capture() = 0;
    virtual HRESULT Composite() = 0;
};

class CPRender : public IPTask
{
public:
    static constexpr int kMaxLights = 30;
    static constexpr int kPixelCameraPass = 195;
    static constexpr int kFadeMaximum = 256;
    static constexpr int kExpiryFrames = 10;

    struct VideoMode {
        uint32_t width = 0;
        uint32_t height = 0;
        GfxFormat format = GFXFMT_UNKNOWN;
    };

    CPRender();
    ~CPRender() override;

    // --- the task ---
    // Makes the device from the settings in the kernel's main window. False
    // when there is no main window, the factory or the device cannot be made.
    // The environment KOVRANT_TEST_FAIL_DEVICE=1 refuses the device (tests of
    // the failure path).
    bool Start() override;
    // One frame.
    void Update() override;
    void Stop() override;
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRender"; }

    // --- the device ---
    HRESULT CreateDevice();
    void EnumerateVideoModes();
    // Transforms, render, stage and sampler states, material, fog and the
    // pixel camera of pass 195.
    void SetDefaultRenderStates();
    // Sampler filters by the setting aniso.
    void SetTextureFiltering();
    // Releases the device objects of every holder, resets the device and
    // rebuilds them; on failure everything stays released for a later call.
    void RestoreDevice();
    CPSmartPtr<CPMaterial> GetShadowMaterial() const;

    // --- lights ---
    // Copies the light into the queue; false (dropped) once 30 are queued.
    bool SubmitLight(const GfxLight& light);
    // Hands the queued lights to the device, disables the rest up to index
    // 29, keeps the last directional one and empties the queue.
    void ApplyLights();
    void ClearLights() { m_lightCount = 0; }
    int GetLightCount() const { return m_lightCount; }
    const GfxLight& GetDirectionalLight() const { return m_directionalLight; }
    void SetAmbientLight(GfxColor colour, float r, float g, float b);
    GfxColor GetAmbientColour() const { return m_ambientColour; }
    // The sky's fog: colour word (kept for the default states), start, end.
    void SetSkyFog(GfxColor colour, float start, float end);
    GfxColor GetFogColour() const { return m_fogColour; }
    float GetLightCoefficient() const { return m_lightCoefficient; }
    void SetLightCoefficient(float value) { m_lightCoefficient = value; }

    // --- the queue and the frame ---
    // Files a material that is not yet queued under its pass, effect and
    // texture block (called by the material).
    void QueueMaterial(CPMaterial* material);
    void SetPassCamera(int key, CPBaseCamera* camera);
    void SetPassTransform(const MATRIX& world, int key);
    const CPRenderQueue& GetQueue() const { return m_queue; }
    // Blocks register here when they queue their materials.
    void AddBlockToFill(CPRenderBlock* block);
    CPRenderBlock* GetRootBlock() const { return m_rootBlock; }
    // Nothing creates a static block.
    CPRenderBlock* GetStaticBlock() const { return nullptr; }
    void AddSubmittedObjects(int count) { m_submittedObjects += count; }
    int GetSubmittedObjects() const { return m_submittedObjects; }
    // The level's cameras: the main view (for the screen projection) and the
    // second view (whose sky view and projection draw the sky). Null main
    // view: no level, no sky drawing.
    void SetLevelViews(CPPerspectiveCamera* mainView, CPPerspectiveCamera* secondView);
    // Line strips drawn every frame (vertices at least 2 per strip).
    void AddLineStrip(const std::vector<CPVertex>& vertices);
    void ClearLineStrips() { m_lineStrips.clear(); }
    // The renderer's own bloom is installed from construction; another one
    // (or null: none) replaces it. The own bloom lets its device objects go
    // when it is replaced, so they never block a later reset; one installed
    // from outside is its installer's to release.
    void SetPostProcess(IPPostProcess* postProcess);
    IPPostProcess* GetPostProcess() const { return m_postProcess; }
    CPBloom* GetBloom() const { return m_bloom.get(); }

    // --- screen services ---
    // Draws and presents one loading screen with the bar at percent (0-100).
    void DrawLoadingScreen(int percent);
    // v in [0, 1]: 1 shows the picture, 0 blacks it out.
    void SetFadeLevel(float v);
    float GetFadeLevel() const { return m_fadeLevel; }
    void UpdateBlurGrid(float v);
    const CPBlurGrid& GetBlurGrid() const { return m_blurGrid; }
    void SetRadialBlur(float value) { m_blurGrid.SetRadialBlur(value); }
    // A world point (a direction from the eye while a level exists) to
    // screen pixels; z is 0.
    void ProjectToScreen(VECTOR3& out, const VECTOR3& p) const;
    const MATRIX& GetScreenProjection() const { return m_screenProjection; }
    void AddDebugLine(const VECTOR3& from, const VECTOR3& to, GfxColor colour);
    const std::vector<CPVertex>& GetDebugLines() const { return m_debugLines; }
    bool HasDebugLines() const { return m_debugLineFlag; }
    void ClearDebugLines()
    {
        m_debugLines.clear();
        m_debugLineFlag = false;
    }
    // Replaces the sky by the one of "skyscape<number>.txt".
    void LoadSkyscape(int number);
    IPSkyscape* GetSky() const { return m_sky.get(); }
    CPNamedBuffers* GetNamedBuffers(const std::string& name, const CPVertex* vertices, const uint16_t* indices,
                                    int vertexCount, int indexCount);
    void ReleaseNamedBuffers();

    // --- settings kept for the scripts and the race code ---
    void SetMotionBlur(int enable, float amount);
    void SetMotionBlurAlpha(uint8_t alpha) { m_motionBlurAlpha = alpha; }
    int GetMotionBlurEnable() const { return m_motionBlurEnable; }
    float GetMotionBlurAmount() const { return m_motionBlurAmount; }
    int GetTuningIndex() const { return m_tuningIndex; }
    void SetTuningIndex(int index) { m_tuningIndex = index < 0 ? 0 : (index > 18 ? 18 : index); }

    // --- for tests and tools ---
    GfxDevice* GetDevice() const { return m_device; }
    GfxDirect3D* GetDirect3D() const { return m_direct3d; }
    // A factory Start uses instead of making its own (tests set its caps,
    // modes and formats first). The renderer takes a reference.
    void SetDirect3D(GfxDirect3D* direct3d);
    const GfxPresentParameters& GetPresentParameters() const { return m_presentParameters; }
    const std::vector<VideoMode>& GetVideoModes() const { return m_videoModes; }
    bool IsMultisampling() const { return m_multisampling; }
    int GetMaxAnisotropy() const { return m_maxAnisotropy; }
    CPBaseCamera* GetPixelCamera() const { return m_pixelCamera; }
    bool WasLastFrameDrawn() const { return m_lastFrameDrawn; }

private:
    void DrawFrame();
    void WalkQueue(const MATRIX& view, const MATRIX& viewProjection);
    void DrawPass(CPRenderQueue::PassNode& pass, const MATRIX& view, const MATRIX& viewProjection);
    void DrawBlock(const CPIVBlock& block, const CPRenderQueue::PassNode& pass, GfxEffect* fx, uint32_t passCount,
                   const MATRIX& view, const MATRIX& viewProjection, const CPPerspectiveCamera* sight);
    // A mesh of its own buffers, only its runs the camera sees when it has
    // runs and there is a camera; else whole.
    void DrawInSight(const CPNamedBuffers& buffers, const MATRIX& world, const CPPerspectiveCamera* sight);
    void DrawLineStrips();
    // The sky, behind what the frame drew so far, with its own transforms;
    // the frame's are set back after.
    void DrawSkyBehind();
    // Whether every effect queued under the pass draws opaque geometry.
    static bool DrawsOpaque(const CPRenderQueue::PassNode& pass);
    // Whether the pass may be drawn before the opaque passes queued ahead of
    // it (WalkQueue draws runs of them last first).
    bool DrawsInAnyOrder(const CPRenderQueue::PassNode& pass) const;
    // The frame's debug lines end with the first camera pass's key 20.
    void EndDebugLinesAfter(int key);
    void DrawFadeQuad();
    void BindBuffers(GfxVertexBuffer* vertices, GfxIndexBuffer* indices);
    void ReleaseDevice();
    bool LoadLoadingTexture(GfxTexture*& texture, const char* path);
    void SaveLoadingScreenIfAsked(int percent);

    std::vector<std::vector<CPVertex>> m_lineStrips;
    CPNamedBufferStore m_namedBuffers;
    std::unique_ptr<CPBloom> m_bloom;
    IPPostProcess* m_postProcess = nullptr;
    int m_motionBlurEnable = 0;
    float m_motionBlurAmount = 0.0f;
    uint8_t m_motionBlurAlpha = 255;
    float m_lightCoefficient = 2.0f;
    int m_submittedObjects = 0;
    std::vector<CPRenderBlock*> m_blocksToFill;
    CPSmartPtr<CPMaterial> m_shadowMaterial;
    bool m_debugLineFlag = false;
    std::vector<CPVertex> m_debugLines;
    GfxLight m_lights[kMaxLights];
    int m_lightCount = 0;
    GfxPresentParameters m_presentParameters;
    GfxDirect3D* m_direct3d = nullptr;
    GfxDevice* m_device = nullptr;
    std::vector<VideoMode> m_videoModes;
    GfxFormat m_format16 = GFXFMT_UNKNOWN;
    GfxFormat m_format32 = GFXFMT_A8R8G8B8;
    uint32_t m_behaviourFlags = GFXCREATE_SOFTWARE_VERTEXPROCESSING;
    CPRenderQueue m_queue;
    GfxVertexBuffer* m_boundVertices = nullptr;
    GfxIndexBuffer* m_boundIndices = nullptr;
    CPRenderBlock* m_rootBlock = nullptr;
    float m_fadeLevel = float(kFadeMaximum);
    GfxColor m_ambientColour = 0;
    float m_ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool m_multisampling = false;
    CPBlurGrid m_blurGrid;
    int m_maxAnisotropy = 1;
    std::unique_ptr<IPSkyscape> m_sky;
    MATRIX m_screenProjection;
    GfxLight m_directionalLight;
    GfxColor m_fogColour = 0;
    int m_tuningIndex = 0;

    // The frame's own state.
    CPBaseCamera* m_pixelCamera = nullptr;
    CPSmartPtr<CPPerspectiveCamera> m_levelMainView;
    CPSmartPtr<CPPerspectiveCamera> m_levelSecondView;
    int m_cameraPassCount = 0;
    bool m_bloomCaptured = false;
    bool m_bloomComposited = false;
    // Rendered this frame and still to be drawn.
    bool m_skyPending = false;
    bool m_worldDirty = false;
    bool m_lastFrameDrawn = false;
    GfxTexture* m_loadingBackground = nullptr;
    GfxTexture* m_loadingBar = nullptr;
};

CPRender* GetRender();
// The device once the renderer has started (the sky draws with it); null
// before and after.
GfxDevice* GetRenderDevice();
