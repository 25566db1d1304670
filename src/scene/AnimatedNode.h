#pragma once
// What a game object asks of its vertex-frame animated drawable (kind 1):
// the animated mesh node implements this beside IPRenderNode, so the object
// can start its animations, give it the fire material and copy it.
#include "core/SmartPtr.h"
#include "scene/AnimationRequest.h"

class CPGameObject;
class CPMaterial;
class IPRenderNode;

class IPAnimatedNode
{
public:
    virtual ~IPAnimatedNode() = default;
    // Plays the request's animation. Without restart nothing changes when
    // that animation is current already; a name the node does not know
    // changes nothing.
    virtual void StartAnimation(const AnimationRequest& request, bool restart) = 0;
    virtual void SetMaterial(const CPSmartPtr<CPMaterial>& material) = 0;
    // A new node that copies this one and is placed by owner; the caller
    // owns it.
    virtual IPRenderNode* CloneForOwner(CPGameObject* owner) const = 0;
};
