#pragma once
// One effect file of "Data\Effects", compiled once by the effect manager
// under the whole name string it was asked for ("holey.fx", "car.fx,shared").
// Its "tex0", "tex1", ... parameters receive a material's texture block.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "platform/gfx/effect/Effect.h"
#include "render/DeviceResource.h"

class CPTextureBlock;

class CPEffect : public IPMMObject, public IPDeviceResource
{
public:
    CPEffect();
    ~CPEffect() override;
    CPEffect(const CPEffect&) = delete;
    CPEffect& operator=(const CPEffect&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEffect - " + m_name; }

    // Compiles "Data\Effects\<file>" on the effect manager's device; the
    // option "shared" joins the manager's pool. A missing file is replaced by
    // "simple.fx" (never pooled). False when nothing usable was compiled.
    bool Load(const std::string& name);
    // Takes the name of an effect that cannot be compiled before there is a
    // device; the manager loads it when the device comes.
    void WaitForDevice(const std::string& name) { m_name = name; }

    // Binds the block's textures, in order, to the texture handles; extra
    // textures or handles are left alone. Nothing happens without an effect.
    void SetTextures(const CPTextureBlock* block);

    // Begin on the compiled effect; fails (E_FAIL) when there is none, so a
    // frame skips an effect that never compiled.
    HRESULT Begin(uint32_t* passes, uint32_t flags = 0);

    void OnDeviceLost() override;
    void OnDeviceReset() override;

    GfxEffect* GetEffect() const { return m_effect; }
    const std::string& GetName() const { return m_name; }
    const std::vector<GfxHandle>& GetTextureHandles() const { return m_textureHandles; }

private:
    bool Compile(const char* data, int size, GfxEffectPool* pool, const std::string& path);

    std::vector<GfxHandle> m_textureHandles;
    GfxEffect* m_effect = nullptr;
    std::string m_name;
};
