#include "render/MaterialManager.h"

#include "core/MemoryAccount.h"

namespace
{
CPMaterialManager* g_materialManager = nullptr;
}

CPMaterialManager::CPMaterialManager()
{
    g_materialManager = this;
    m_textureManager = new CPTextureManager();
    m_effectManager = new CPEffectManager();
}

CPMaterialManager::~CPMaterialManager()
{
    // Materials hold their effects and blocks: they go first.
    std::vector<CPMaterial*> materials;
    materials.swap(m_materials);
    for (CPMaterial* material : materials)
        delete material;
    delete m_textureManager;
    m_textureManager = nullptr;
    delete m_effectManager;
    m_effectManager = nullptr;
    if (g_materialManager == this)
        g_materialManager = nullptr;
}

void CPMaterialManager::SetDevice(GfxDevice* device)
{
    m_textureManager->SetDevice(device);
    m_effectManager->SetDevice(device);
}

CPSmartPtr<CPMaterial> CPMaterialManager::GetMaterial(int32_t passKey, const std::string& effectName,
                                                      const std::vector<std::string>& textureNames)
{
    // A load the memory account refused gets nothing new (and is given up).
    if (IsCachedMemoryRefused())
        return nullptr;
    CPSmartPtr<CPEffect> effect = m_effectManager->GetEffect(effectName);
    CPSmartPtr<CPTextureBlock> block = m_textureManager->GetTextureBlock(textureNames);
    if (IsCachedMemoryRefused())
        return nullptr;
    // Identity of the effect and block objects, never their names.
    for (CPMaterial* material : m_materials)
        if (material->GetPassKey() == passKey && material->GetEffect() == effect.Get() &&
            material->GetTextureBlock() == block.Get())
            return CPSmartPtr<CPMaterial>(material);
    auto* material = new CPMaterial(passKey, effect, block);
    m_materials.push_back(material);
    return CPSmartPtr<CPMaterial>(material);
}

void CPMaterialManager::ClearItemLists()
{
    for (CPMaterial* material : m_materials)
        material->ClearItems();
}

CPMaterialManager* GetMaterialManager() { return g_materialManager; }
