#include "render/Effect.h"

#include <cstdio>

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/Tokenizer.h"
#include "render/EffectManager.h"
#include "render/RenderError.h"
#include "render/Texture.h"
#include "render/TextureBlock.h"

namespace
{
const char kFolder[] = "Data\\Effects\\";
const char kSimpleEffect[] = "simple.fx";
}

CPEffect::CPEffect() = default;

CPEffect::~CPEffect()
{
    if (CPEffectManager* manager = GetEffectManager())
        manager->RemoveEffect(this);
    if (m_effect)
        m_effect->Release();
}

bool CPEffect::Compile(const char* data, int size, GfxEffectPool* pool, const std::string& path)
{
    CPEffectManager* manager = GetEffectManager();
    GfxDevice* device = manager ? manager->GetDevice() : nullptr;
    std::string errors;
    GfxEffect* effect = nullptr;
    HRESULT hr = device ? GfxCreateEffect(device, data, uint32_t(size), nullptr, nullptr, 0, pool, &effect, &errors)
                        : E_FAIL;
    if (FAILED(hr) || !effect) {
        if (!device)
            errors = "there is no device to compile on";
        const std::string description = "GfxCreateEffect of \"" + path + "\": " + errors;
        DXError("Render\\PEffect", __LINE__, DeviceResultName(hr), description.c_str());
        return false;
    }
    m_effect = effect;
    return true;
}

bool CPEffect::Load(const std::string& name)
{
    m_name = name;
    CPTokenizer tokens(name, ",", true);
    std::string file;
    tokens.NextToken(file);
    bool shared = false;
    for (std::string option; tokens.NextToken(option);)
        if (option == "shared")
            shared = true;

    CPEffectManager* manager = GetEffectManager();
    GfxEffectPool* pool = shared && manager ? manager->GetPool() : nullptr;

    const std::string path = kFolder + file;
    CPFileReader reader(path);
    if (!file.empty() && SUCCEEDED(reader.Load())) {
        if (!Compile(reader.GetData(), reader.GetDataSize(), pool, path))
            return false;
    } else {
        GetMessageLog()->Print(0, "Effects: \"%s\" is missing; \"%s\" stands in for it\n", path.c_str(),
                               kSimpleEffect);
        const std::string simplePath = std::string(kFolder) + kSimpleEffect;
        CPFileReader simple(simplePath);
        if (FAILED(simple.Load()))
            return false;
        // The stand-in never joins the pool.
        pool = nullptr;
        if (!Compile(simple.GetData(), simple.GetDataSize(), nullptr, simplePath))
            return false;
    }

    // Only an effect that really joined the pool can carry the shared values.
    if (pool && manager)
        manager->OfferSharedEffect(m_effect);

    GfxHandle technique = nullptr;
    if (m_effect->FindNextValidTechnique(nullptr, &technique) == S_OK && technique)
        m_effect->SetTechnique(technique);

    m_textureHandles.clear();
    for (int i = 0;; ++i) {
        char parameter[32];
        std::snprintf(parameter, sizeof(parameter), "tex%d", i);
        GfxHandle handle = m_effect->GetParameterByName(nullptr, parameter);
        if (!handle)
            break;
        m_textureHandles.push_back(handle);
    }
    return true;
}

void CPEffect::SetTextures(const CPTextureBlock* block)
{
    if (!m_effect || !block)
        return;
    const size_t count = std::min(m_textureHandles.size(), size_t(block->GetCount()));
    for (size_t i = 0; i < count; ++i)
        if (const CPTexture* texture = block->GetTexture(int32_t(i)))
            m_effect->SetTexture(m_textureHandles[i], texture->GetBindable());
}

HRESULT CPEffect::Begin(uint32_t* passes, uint32_t flags)
{
    if (!m_effect)
        return E_FAIL;
    return m_effect->Begin(passes, flags);
}

void CPEffect::OnDeviceLost()
{
    if (m_effect)
        m_effect->OnLostDevice();
}

void CPEffect::OnDeviceReset()
{
    if (m_effect)
        m_effect->OnResetDevice();
}
