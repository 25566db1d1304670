#pragma once
// The renderer's full-screen post-processing, called by the frame at its two
// fixed points while the setting "bloom" is on:
// - Capture (also needs "blur"): the frame drawn so far (sky, level, models)
//   becomes a motion-blurred image whose strength follows the player's speed
//   (render/PlayerSpeed.h);
// - Composite: a glow of the bright parts of the frame, made on a small
//   200 x 150 copy, is added to it, then a faint noise texture laid over it.
//   The noise does not move: it is stretched over a screen-sized target
//   once, and each frame lays that over the frame texel for pixel, which a
//   software rasteriser does much faster than filtering the small texture
//   again (the pixels are the same: the blend reads its source as 8 bits).
//   Where the device takes a program, the glow and the noise go on in one
//   pass over a copy of the frame, computing what the two blends give; a
//   software rasteriser pays for every pixel of every pass.
//
// The glow ping-pongs between two small targets, so no pass ever samples the
// target it draws into. Targets live in the default pool and are released
// around a device reset. A step whose effect, texture or target could not be
// made is skipped (and was reported once, at restore).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/effect/Effect.h"
#include "render/Render.h"

class CPBloom : public IPPostProcess
{
public:
    // The glow's target: small, since its passes cost a software rasteriser
    // by the texel and the glow is a wide blur whose detail nobody sees. A
    // quarter of 800 x 600 each way: the shrink's four filtered reads then
    // average whole 4 x 4 blocks of the frame.
    static constexpr uint32_t kSmallWidth = 200;
    static constexpr uint32_t kSmallHeight = 150;

    CPBloom();
    ~CPBloom() override;
    CPBloom(const CPBloom&) = delete;
    CPBloom& operator=(const CPBloom&) = delete;

    // Loads the effects and textures and makes the targets on the device
    // (E_FAIL for a null device). What cannot be made is reported and its
    // step skipped.
    HRESULT Restore(GfxDevice* device) override;
    // The targets and surfaces, then everything ReleaseResources releases.
    void ReleaseTargets() override;
    // The textures and effects; forgets the device.
    void ReleaseResources() override;
    HRESULT BeginFrame() override { return S_OK; }
    HRESULT Capture() override;
    HRESULT Composite() override;

    // --- what tests look at ---
    // Whether each step has what it needs.
    bool CanCapture() const;
    bool CanGlow() const;
    bool HasNoise() const { return m_noise != nullptr; }
    GfxTexture* GetSmallTarget(int index) const { return m_small[index & 1].texture; }
    GfxTexture* GetBlurTarget() const { return m_blur.texture; }
    GfxTexture* GetCopyTarget() const { return m_copy.texture; }
    // The noise stretched over the screen (null: laid straight from its texture).
    GfxTexture* GetScreenNoise() const { return m_screenNoise.texture; }
    // Whether the glow and the noise are laid in one pass; tests compare it
    // with the two blended quads by turning it off.
    bool ComposesInOnePass() const { return m_onePass && m_composite && m_copy.surface && m_screenNoise.surface; }
    void SetOnePassComposite(bool onePass) { m_onePass = onePass; }
    float GetScreenRight() const { return m_screenRight; }
    float GetScreenBottom() const { return m_screenBottom; }
    // The speed ratio the last capture gave the blur effect.
    float GetLastSpeedRatio() const { return m_lastSpeedRatio; }

private:
    struct Target {
        GfxTexture* texture = nullptr;
        GfxSurface* surface = nullptr;
    };
    struct LoadedEffect {
        GfxEffect* effect = nullptr;
        std::vector<GfxHandle> textures; // every texture parameter
    };

    void LoadEffect(LoadedEffect& out, const char* path);
    GfxTexture* LoadTexture(const char* path);
    bool MakeTarget(Target& out, uint32_t width, uint32_t height, GfxFormat format);
    static void ReleaseTarget(Target& target);
    static void ReleaseEffect(LoadedEffect& effect);

    void SetPostStates();
    void RestoreStates();
    // Begin, one quad per pass, End.
    void RunEffect(GfxEffect* effect, float right, float bottom);
    void DrawQuad(float right, float bottom);
    // Back to the frame's own target and depth.
    void BackToTheFrame();
    // The texture the noise step lays over the frame: the screen-sized
    // stretch (drawn the first time it is needed after a restore), or the
    // noise texture itself when there is none.
    GfxTexture* NoiseForTheScreen();
    // The frame, plus the glow squared, then the noise over it, in one pass
    // into the frame from its copy.
    void ComposeInOnePass();

    GfxDevice* m_device = nullptr;
    Target m_small[2];
    Target m_blur;
    Target m_copy;
    Target m_screenNoise;
    bool m_screenNoiseDrawn = false;
    GfxSurface* m_backBuffer = nullptr;
    GfxSurface* m_depth = nullptr;
    GfxTexture* m_blurMask = nullptr;
    GfxTexture* m_noise = nullptr;
    LoadedEffect m_bloom;
    LoadedEffect m_bloom2;
    LoadedEffect m_blurEffect;
    GfxProgram* m_composite = nullptr;
    bool m_onePass = true;
    float m_screenRight = 1023.5f;
    float m_screenBottom = 767.5f;
    float m_lastSpeedRatio = 0.0f;
};
