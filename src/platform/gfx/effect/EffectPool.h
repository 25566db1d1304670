#pragma once
// The pool of shared effect parameters: every effect created with the same
// pool sees one value for each parameter it declares `shared` (by name and
// type), so a value set through one effect reaches them all.
#include "platform/gfx/GfxResources.h"
#include "platform/gfx/effect/GlfxParser.h"

#include <map>
#include <memory>
#include <string>

// One parameter value, owned by an effect or by a pool.
struct GfxEffectValue
{
    GfxEffectValue() = default;
    GfxEffectValue(const GfxEffectValue&) = delete;
    GfxEffectValue& operator=(const GfxEffectValue&) = delete;
    ~GfxEffectValue() { SetTexture(nullptr); }

    void SetTexture(GfxBaseTexture* t)
    {
        if (t)
            t->AddRef();
        if (texture)
            texture->Release();
        texture = t;
        ++version;
    }

    GlfxType type = GlfxType::Float;
    float floats[16] = {};
    int32_t integer = 0;             // int and bool
    GfxBaseTexture* texture = nullptr; // holds a reference
    uint64_t version = 1;            // grows on every set
};

class GfxEffectPool : public GfxUnknown
{
public:
    GfxEffectPool() = default;

    // The pool's value of a shared parameter, made (with the declaration's
    // initial value) on first use. Null when the name is already shared with
    // another type.
    std::shared_ptr<GfxEffectValue> Share(const GlfxParameter& declaration, const std::shared_ptr<GfxEffectValue>& initial);

    size_t GetSharedCount() const { return m_values.size(); }

private:
    ~GfxEffectPool() override = default;
    std::map<std::string, std::shared_ptr<GfxEffectValue>> m_values;
};

HRESULT GfxCreateEffectPool(GfxEffectPool** pool);
