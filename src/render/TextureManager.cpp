#include "render/TextureManager.h"

#include <algorithm>

#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "render/Render.h"

namespace
{
CPTextureManager* g_textureManager = nullptr;
const char kErrorTexture[] = "error.tga";
}

CPTextureManager::CPTextureManager()
{
    g_textureManager = this;
    m_textures.reserve(100);
    // The video players fill these two with their pictures.
    for (const char* name : {"video", "video1"}) {
        auto* texture = new CPTexture();
        texture->AddRef();
        m_owned.push_back(texture);
        m_textures[name] = texture;
    }
}

CPTextureManager::~CPTextureManager()
{
    if (g_textureManager == this)
        g_textureManager = nullptr;
    // Nothing may hold a texture or block once the manager goes (start-up
    // deletes every holder first); what was made here is freed here.
    std::list<CPTextureBlock*> blocks;
    blocks.swap(m_blocks);
    std::vector<CPTexture*> owned;
    owned.swap(m_owned);
    m_textures.clear();
    for (CPTextureBlock* block : blocks)
        delete block;
    for (CPTexture* texture : owned)
        delete texture;
}

CPSmartPtr<CPTexture> CPTextureManager::GetTexture(const std::string& name)
{
    if (auto it = m_textures.find(name); it != m_textures.end())
        return CPSmartPtr<CPTexture>(it->second);
    // A load the memory account refused gets nothing new.
    if (IsCachedMemoryRefused())
        return nullptr;

    auto* texture = new CPTexture();
    if (GfxDevice* device = GetDevice()) {
        LoadOrStandIn(texture, name, device);
        if (texture->IsRefused()) {
            delete texture;
            return nullptr;
        }
    } else {
        // Nothing can be made yet: the entry waits for the device instead of
        // being cached broken for good.
        texture->WaitForDevice(name);
        m_waiting.Add(texture);
    }
    m_owned.push_back(texture);
    m_textures[name] = texture;
    return CPSmartPtr<CPTexture>(texture);
}

void CPTextureManager::LoadOrStandIn(CPTexture* texture, const std::string& name, GfxDevice* device)
{
    if (texture->Load(name, device) || texture->IsRefused())
        return;
    GetMessageLog()->Print(0, "Textures: \"%s\" could not be loaded; \"%s\" stands in for it\n", name.c_str(),
                           kErrorTexture);
    if (!texture->Load(kErrorTexture, device))
        GetMessageLog()->Print(0, "Textures: \"%s\" could not be loaded either\n", kErrorTexture);
}

void CPTextureManager::SetDevice(GfxDevice* device)
{
    m_device = device;
    if (!device)
        return;
    m_waiting.MakeAll([&](CPTexture* texture) { LoadOrStandIn(texture, texture->GetName(), device); });
}

CPSmartPtr<CPTextureBlock> CPTextureManager::GetTextureBlock(std::vector<std::string> names)
{
    std::vector<CPTexture*> textures;
    textures.reserve(names.size());
    for (const std::string& name : names)
        textures.push_back(GetTexture(name).Get());
    if (IsCachedMemoryRefused())
        return nullptr;

    for (CPTextureBlock* block : m_blocks)
        if (block->Holds(textures))
            return CPSmartPtr<CPTextureBlock>(block);

    auto* block = new CPTextureBlock(textures);
    m_blocks.push_back(block);
    return CPSmartPtr<CPTextureBlock>(block);
}

void CPTextureManager::RemoveBlock(CPTextureBlock* block) { m_blocks.remove(block); }

void CPTextureManager::RemoveTexture(CPTexture* texture)
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second == texture)
            it = m_textures.erase(it);
        else
            ++it;
    }
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), texture), m_owned.end());
    m_waiting.Remove(texture);
}

GfxDevice* CPTextureManager::GetDevice() const { return m_device ? m_device : GetRenderDevice(); }

CPTextureManager* GetTextureManager() { return g_textureManager; }
