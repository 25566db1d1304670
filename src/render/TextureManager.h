#pragma once
// The texture cache: one CPTexture per requested name string (options
// included), loaded on first request from "Data\Textures", and one
// CPTextureBlock per distinct ordered list of textures. A texture that cannot
// be read becomes a copy of "error.tga" cached under the requested name. The
// entries "video" and "video1" exist from construction; the video players
// put their pictures into them.
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "render/DeviceWaitList.h"
#include "render/Texture.h"
#include "render/TextureBlock.h"

class GfxDevice;

class CPTextureManager
{
public:
    CPTextureManager();
    virtual ~CPTextureManager();
    CPTextureManager(const CPTextureManager&) = delete;
    CPTextureManager& operator=(const CPTextureManager&) = delete;

    // The device textures are created on: the one given here, else the
    // renderer's once it has one. Textures asked for while there was no
    // device are loaded when one is given.
    void SetDevice(GfxDevice* device);
    GfxDevice* GetDevice() const;

    // A new texture is charged to the memory account in force, when its
    // caches count (core/MemoryAccount.h), before it is decoded; refused, it
    // is neither made nor cached, and these give null.
    CPSmartPtr<CPTexture> GetTexture(const std::string& name);
    CPSmartPtr<CPTextureBlock> GetTextureBlock(std::vector<std::string> names);
    // Called by a block's destructor.
    void RemoveBlock(CPTextureBlock* block);
    // Called by a texture's destructor (video entries stay).
    void RemoveTexture(CPTexture* texture);

    size_t GetTextureCount() const { return m_textures.size(); }
    size_t GetBlockCount() const { return m_blocks.size(); }

private:
    // Load, else the "error.tga" stand-in, into the same object.
    void LoadOrStandIn(CPTexture* texture, const std::string& name, GfxDevice* device);

    std::list<CPTextureBlock*> m_blocks;
    CPDeviceWaitList<CPTexture> m_waiting;
    std::unordered_map<std::string, CPTexture*> m_textures;
    std::vector<CPTexture*> m_owned; // every texture made, deleted with the manager
    GfxDevice* m_device = nullptr;
};

CPTextureManager* GetTextureManager();
