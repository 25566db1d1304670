#pragma once
// The effect cache: one CPEffect per requested name string (options
// included), compiled on first request from "Data\Effects". A name whose
// effect cannot be made becomes a copy of "error.fx" cached under that name.
// Effects loaded with "shared" join one pool; the first of them that really
// joined it is the shared effect, through which the frame sets the values
// every pooled effect sees.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "render/DeviceWaitList.h"
#include "platform/gfx/effect/Effect.h"
#include "render/Effect.h"

class GfxDevice;

struct CPSharedEffectHandles
{
    GfxHandle ViewInv = nullptr;    // "g_mViewInv"
    GfxHandle Light = nullptr;      // "g_vLight"
    GfxHandle LightColor = nullptr; // "g_vLightColor"
    GfxHandle Ambient = nullptr;    // "g_vAmbient"
    GfxHandle CameraPos = nullptr;  // "g_vCameraPos"
};

class CPEffectManager
{
public:
    CPEffectManager();
    virtual ~CPEffectManager();
    CPEffectManager(const CPEffectManager&) = delete;
    CPEffectManager& operator=(const CPEffectManager&) = delete;

    // The device effects are compiled on: the one given here, else the
    // renderer's once it has one. Effects asked for while there was no device
    // are compiled when one is given.
    void SetDevice(GfxDevice* device);
    GfxDevice* GetDevice() const;

    CPSmartPtr<CPEffect> GetEffect(const std::string& name);

    GfxEffectPool* GetPool() const { return m_pool; }
    // Null until an effect has joined the pool.
    GfxEffect* GetSharedEffect() const { return m_sharedEffect; }
    const CPSharedEffectHandles& GetSharedHandles() const { return m_sharedHandles; }
    // Offered by every effect compiled with the pool; the first one is kept.
    void OfferSharedEffect(GfxEffect* effect);

    // Called by an effect's destructor.
    void RemoveEffect(CPEffect* effect);
    size_t GetEffectCount() const { return m_effects.size(); }

private:
    // Load, else the "error.fx" stand-in, into the same object.
    void LoadOrStandIn(CPEffect* effect, const std::string& name);

    std::unordered_map<std::string, CPEffect*> m_effects;
    CPDeviceWaitList<CPEffect> m_waiting;
    std::vector<CPEffect*> m_owned; // every effect made, deleted with the manager
    GfxEffectPool* m_pool = nullptr;
    GfxEffect* m_sharedEffect = nullptr; // referenced
    CPSharedEffectHandles m_sharedHandles;
    GfxDevice* m_device = nullptr;
};

CPEffectManager* GetEffectManager();
