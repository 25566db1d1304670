#pragma once
// The material library: hands out materials, one per (pass key, effect,
// texture block), and owns the effect and texture caches. A request names
// the effect and the textures; because both caches key by name, equal
// requests give the same material.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "render/EffectManager.h"
#include "render/Material.h"
#include "render/TextureManager.h"

class GfxDevice;

class CPMaterialManager
{
public:
    // Makes the texture cache, then the effect cache.
    CPMaterialManager();
    // Frees the materials, then the texture cache, then the effect cache.
    virtual ~CPMaterialManager();
    CPMaterialManager(const CPMaterialManager&) = delete;
    CPMaterialManager& operator=(const CPMaterialManager&) = delete;

    // The device effects and textures are made on; the renderer gives it once
    // its device exists (and null when it lets the device go).
    void SetDevice(GfxDevice* device);

    // Never null: a missing effect or texture falls back inside its cache.
    // Only under a charge scope that refused (core/MemoryAccount.h) is it
    // null, and nothing new is made.
    CPSmartPtr<CPMaterial> GetMaterial(int32_t passKey, const std::string& effectName,
                                       const std::vector<std::string>& textureNames);

    // Clears what every material collected for the frame (after the loop,
    // before the render blocks go).
    void ClearItemLists();

    size_t GetMaterialCount() const { return m_materials.size(); }
    // Every material made, in order of creation.
    const std::vector<CPMaterial*>& GetMaterials() const { return m_materials; }
    CPTextureManager* GetTextures() const { return m_textureManager; }
    CPEffectManager* GetEffects() const { return m_effectManager; }

private:
    std::vector<CPMaterial*> m_materials; // in order of creation
    CPTextureManager* m_textureManager = nullptr;
    CPEffectManager* m_effectManager = nullptr;
};

CPMaterialManager* GetMaterialManager();
