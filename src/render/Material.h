#pragma once
// A material: the unit the renderer draws in, the triple of a pass key (the
// drawing order), an effect and a texture block. Made only by
// CPMaterialManager::GetMaterial; equal requests share one material. During
// a frame the render blocks hand it the material blocks that hold its
// geometry; the frame's queue walk draws them and empties the list.
#include <cstdint>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "render/Effect.h"
#include "render/TextureBlock.h"

class CPIVBlock;

class CPMaterial : public IPMMObject
{
public:
    CPMaterial(int32_t passKey, const CPSmartPtr<CPEffect>& effect, const CPSmartPtr<CPTextureBlock>& textures);
    ~CPMaterial() override;
    CPMaterial(const CPMaterial&) = delete;
    CPMaterial& operator=(const CPMaterial&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override;

    // Adds a material block for this frame, unless it holds nothing; the
    // first one puts the material into the queue of the renderer that lives
    // then, where it stays until that renderer drops it.
    void QueueItem(CPIVBlock* block);
    // Empties this frame's list (its storage is kept); the queued flag stays.
    void ClearItems();
    // Room for that many material blocks in a frame's list.
    void ReserveItems(size_t count) { m_items.reserve(count); }

    int32_t GetPassKey() const { return m_passKey; }
    CPEffect* GetEffect() const { return m_effect.Get(); }
    CPTextureBlock* GetTextureBlock() const { return m_textures.Get(); }
    const std::vector<CPIVBlock*>& GetItems() const { return m_items; }
    // Set while the material stands in the renderer's queue; the renderer
    // clears it when it drops an idle material.
    bool IsQueued() const { return m_queued; }
    void SetQueued(bool queued) { m_queued = queued; }

private:
    CPSmartPtr<CPEffect> m_effect;
    CPSmartPtr<CPTextureBlock> m_textures;
    std::vector<CPIVBlock*> m_items; // not counted
    int32_t m_passKey;
    bool m_queued = false;
};
