#pragma once
// A light carried by a game object (kind 2): a render block queues it as a
// light instead of drawing geometry, placed at its owner's world position.
//
// Ownership: the game object that holds it deletes it; the owner link is
// plain.
#include <string>

#include "core/MMObject.h"
#include "platform/gfx/GfxTypes.h"
#include "render/RenderTreeNode.h"

class CPGameObject;

class CPLight : public IPMMObject, public IPLightSource
{
public:
    CPLight() = default;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPLight"; }

    // Places the light at the owner's world translation (the stored
    // position without an owner) and returns the record.
    const GfxLight* GetLightData() override;

    // The loader fills the record.
    GfxLight& GetLight() { return m_light; }
    const GfxLight& GetLight() const { return m_light; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }

private:
    GfxLight m_light;
    CPGameObject* m_owner = nullptr; // not owned
};
