#include "render/TextureBlock.h"

#include "render/Texture.h"
#include "render/TextureManager.h"

CPTextureBlock::CPTextureBlock(const std::vector<CPTexture*>& textures) : m_textures(textures)
{
    for (CPTexture* t : m_textures)
        if (t)
            t->AddRef();
}

CPTextureBlock::~CPTextureBlock()
{
    if (CPTextureManager* manager = GetTextureManager())
        manager->RemoveBlock(this);
    for (CPTexture* t : m_textures)
        if (t)
            t->Release();
}

CPTexture* CPTextureBlock::GetTexture(int32_t i) const
{
    if (i < 0 || size_t(i) >= m_textures.size())
        return nullptr;
    return m_textures[size_t(i)];
}
