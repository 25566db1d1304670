#pragma once
// An ordered list of textures, bound by an effect to its "tex0", "tex1", ...
// parameters. The texture manager makes one block per distinct list, so
// materials with equal texture lists share a block.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MMObject.h"

class CPTexture;

class CPTextureBlock : public IPMMObject
{
public:
    explicit CPTextureBlock(const std::vector<CPTexture*>& textures);
    ~CPTextureBlock() override;
    CPTextureBlock(const CPTextureBlock&) = delete;
    CPTextureBlock& operator=(const CPTextureBlock&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPTextureBlock"; }

    int32_t GetCount() const { return int32_t(m_textures.size()); }
    CPTexture* GetTexture(int32_t i) const;
    // True when the block holds exactly these objects in this order.
    bool Holds(const std::vector<CPTexture*>& textures) const { return m_textures == textures; }

private:
    std::vector<CPTexture*> m_textures; // each referenced
};
