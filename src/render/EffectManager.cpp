#include "render/EffectManager.h"

#include <algorithm>

#include "core/MessageLog.h"
#include "render/Render.h"

namespace
{
CPEffectManager* g_effectManager = nullptr;
const char kErrorEffect[] = "error.fx";
}

CPEffectManager::CPEffectManager()
{
    g_effectManager = this;
    m_effects.reserve(100);
    if (FAILED(GfxCreateEffectPool(&m_pool)))
        m_pool = nullptr;
}

CPEffectManager::~CPEffectManager()
{
    if (g_effectManager == this)
        g_effectManager = nullptr;
    // Nothing may hold an effect once the manager goes (start-up deletes
    // every holder first); what was made here is freed here.
    std::vector<CPEffect*> owned;
    owned.swap(m_owned);
    m_effects.clear();
    for (CPEffect* effect : owned)
        delete effect;
    if (m_sharedEffect)
        m_sharedEffect->Release();
    if (m_pool)
        m_pool->Release();
}

CPSmartPtr<CPEffect> CPEffectManager::GetEffect(const std::string& name)
{
    if (auto it = m_effects.find(name); it != m_effects.end())
        return CPSmartPtr<CPEffect>(it->second);

    auto* effect = new CPEffect();
    if (GetDevice()) {
        LoadOrStandIn(effect, name);
    } else {
        // Nothing can compile yet: the entry waits for the device instead of
        // being cached broken for good.
        effect->WaitForDevice(name);
        m_waiting.Add(effect);
    }
    m_owned.push_back(effect);
    m_effects[name] = effect;
    return CPSmartPtr<CPEffect>(effect);
}

void CPEffectManager::LoadOrStandIn(CPEffect* effect, const std::string& name)
{
    if (effect->Load(name))
        return;
    GetMessageLog()->Print(0, "Effects: \"%s\" could not be made; \"%s\" stands in for it\n", name.c_str(),
                           kErrorEffect);
    if (!effect->Load(kErrorEffect))
        GetMessageLog()->Print(0, "Effects: \"%s\" could not be made either; \"%s\" draws nothing\n",
                               kErrorEffect, name.c_str());
}

void CPEffectManager::SetDevice(GfxDevice* device)
{
    m_device = device;
    if (!device)
        return;
    m_waiting.MakeAll([&](CPEffect* effect) { LoadOrStandIn(effect, effect->GetName()); });
}

void CPEffectManager::OfferSharedEffect(GfxEffect* effect)
{
    if (m_sharedEffect || !effect)
        return;
    effect->AddRef();
    m_sharedEffect = effect;
    m_sharedHandles.ViewInv = effect->GetParameterByName(nullptr, "g_mViewInv");
    m_sharedHandles.Light = effect->GetParameterByName(nullptr, "g_vLight");
    m_sharedHandles.LightColor = effect->GetParameterByName(nullptr, "g_vLightColor");
    m_sharedHandles.Ambient = effect->GetParameterByName(nullptr, "g_vAmbient");
    m_sharedHandles.CameraPos = effect->GetParameterByName(nullptr, "g_vCameraPos");
}

void CPEffectManager::RemoveEffect(CPEffect* effect)
{
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if (it->second == effect)
            it = m_effects.erase(it);
        else
            ++it;
    }
    m_owned.erase(std::remove(m_owned.begin(), m_owned.end(), effect), m_owned.end());
    m_waiting.Remove(effect);
}

GfxDevice* CPEffectManager::GetDevice() const { return m_device ? m_device : GetRenderDevice(); }

CPEffectManager* GetEffectManager() { return g_effectManager; }
