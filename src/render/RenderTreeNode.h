#pragma once
// What a render block reads of a game object when a tree of them is
// submitted: its flags, the kind of drawable it carries, the drawable or
// light itself, its children and its levels of detail. CPGameObject, which
// lives above the renderer, implements it, so the render blocks never
// include the scene.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/GfxTypes.h"

class IPRenderNode;

// The kinds of drawable a tree node carries.
enum RenderNodeKind : int32_t {
    kRenderNodeMesh = 0,
    kRenderNodeAnimated = 1,
    kRenderNodeLight = 2,
    kRenderNodeSprite = 3,
    kRenderNodeParticles = 4,
    kRenderNodeGroup = 5,
};

// A light carried by a tree node of kind kRenderNodeLight.
class IPLightSource
{
public:
    // Places the light at its owner and returns its record.
    virtual const GfxLight* GetLightData() = 0;

protected:
    ~IPLightSource() = default;
};

class IPRenderTreeNode
{
public:
    virtual bool IsVisibleNode() const = 0;
    virtual bool IsStaticNode() const = 0;
    virtual int32_t GetNodeKind() const = 0;
    // The drawable of kinds mesh, animated and sprite; null otherwise.
    virtual IPRenderNode* GetDrawable() const = 0;
    // The light of kind light; null otherwise.
    virtual IPLightSource* GetLightSource() const = 0;
    virtual size_t GetChildNodeCount() const = 0;
    virtual IPRenderTreeNode* GetChildNode(size_t index) const = 0;
    // Levels of detail after the node itself (may be null entries).
    virtual size_t GetLinkedNodeCount() const { return 0; }
    virtual IPRenderTreeNode* GetLinkedNode(size_t index) const { return nullptr; }

protected:
    ~IPRenderTreeNode() = default;
};
