#include "platform/gfx/effect/EffectPool.h"

std::shared_ptr<GfxEffectValue> GfxEffectPool::Share(const GlfxParameter& declaration,
                                                     const std::shared_ptr<GfxEffectValue>& initial)
{
    auto it = m_values.find(declaration.Name);
    if (it != m_values.end())
        return it->second->type == declaration.Type ? it->second : nullptr;
    m_values.emplace(declaration.Name, initial);
    return initial;
}

HRESULT GfxCreateEffectPool(GfxEffectPool** pool)
{
    if (!pool)
        return GFXERR_INVALIDCALL;
    *pool = new GfxEffectPool();
    return S_OK;
}
