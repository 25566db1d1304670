#include "render/Material.h"

#include "render/Render.h"
#include "render/RenderBlock.h"

CPMaterial::CPMaterial(int32_t passKey, const CPSmartPtr<CPEffect>& effect, const CPSmartPtr<CPTextureBlock>& textures)
    : m_effect(effect), m_textures(textures), m_passKey(passKey)
{
}

CPMaterial::~CPMaterial() = default;

std::string CPMaterial::GetClassName() const
{
    return "CPMaterial - " + (m_effect ? m_effect->GetName() : std::string());
}

void CPMaterial::QueueItem(CPIVBlock* block)
{
    if (!block || block->IsEmpty())
        return;
    m_items.push_back(block);
    if (m_queued)
        return;
    CPRender* renderer = GetRender();
    if (!renderer)
        return;
    renderer->QueueMaterial(this);
    m_queued = true;
}

void CPMaterial::ClearItems() { m_items.clear(); }
