#pragma once
// The camera-facing quad (kind 3): a square of half size s at its owner's
// world position, turned to face the current camera, faded by how squarely
// it is seen from its facing direction. Without a current camera (no level)
// it draws nothing.
//
// Ownership: the game object that holds the node deletes it; the owner link
// is plain. The node owns and deletes its texture animations.
#include <cstdint>
#include <string>
#include <vector>

#include "core/SmartPtr.h"
#include "render/Material.h"
#include "render/RenderNode.h"

class CPGameObject;
class CPTextureAnimation;

class CPSprite : public IPRenderNode
{
public:
    explicit CPSprite(float halfSize);
    ~CPSprite() override;
    CPSprite(const CPSprite&) = delete;
    CPSprite& operator=(const CPSprite&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPSprite"; }

    // 4 and 6 while UpdateVisibility passes, else 0.
    int32_t GetVertexCount() override;
    int32_t GetIndexCount() override;
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }

    // The visibility test by the fade angle a: 0 always visible with the
    // stored colour; below 0 visible (grey -a) only at -0.1 or less; above
    // 0 visible within a of the facing direction, seen horizontally, and
    // dimmed towards the limit. False without an owner or without a
    // current camera (outside a level).
    bool UpdateVisibility();

    // A new sprite of the same half size, material, rotation, direction,
    // fade angle and cloned texture animations, placed by owner; colour and
    // texture rectangle start fresh. The caller owns it.
    CPSprite* CloneForOwner(CPGameObject* owner) const;

    // The owner is plain; no reference is kept.
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPGameObject* GetOwner() const { return m_owner; }
    void SetMaterial(const CPSmartPtr<CPMaterial>& material) { m_material = material; }
    // The facing direction, in the frame of the owner's topmost ancestor,
    // and the fade angle.
    void SetDirection(const VECTOR3& direction, float fadeAngle);
    void SetRotation(float radians) { m_rotation = radians; }
    void SetTextureRectangle(float u0, float v0, float u1, float v1);
    void AddModifier(CPTextureAnimation* modifier);

    float GetHalfSize() const { return m_halfSize; }
    float GetRotation() const { return m_rotation; }
    GfxColor GetColour() const { return m_colour; }
    void SetColour(GfxColor colour) { m_colour = colour; }
    const VECTOR3& GetDirection() const { return m_direction; }
    float GetFadeAngle() const { return m_fadeAngle; }
    bool IsVisible() const { return m_visible; }

private:
    bool m_hasModifiers = false;
    std::vector<CPTextureAnimation*> m_modifiers; // owned
    CPGameObject* m_owner = nullptr;              // not owned
    CPSmartPtr<CPMaterial> m_material;
    float m_halfSize;
    float m_rotation = 0.0f;
    GfxColor m_colour = 0xffffffff;
    float m_textureRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    VECTOR3 m_direction;
    float m_fadeAngle = 0.0f;
    bool m_visible = true;
};
