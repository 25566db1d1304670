#pragma once
// The vertex-frame animated mesh (kind 1): it shows the frame of its
// current animation that the global clock dictates, transformed by its
// owner's world matrix, counts the loops, and tells its target script when
// the loop limit is reached ("animation_stopped") and when the report frame
// is passed ("animation_report").
//
// Ownership: the game object that holds the node deletes it; the owner link
// is plain, the animations belong to the animation manager, the target
// script is held by its serial. The node owns its texture animations.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "render/Material.h"
#include "render/RenderNode.h"
#include "scene/AnimatedNode.h"

class CPAnimation;
class CPGameObject;
class CPTextureAnimation;
struct AnimationFrame;

class CPAnimatedObject : public IPRenderNode, public IPAnimatedNode
{
public:
    explicit CPAnimatedObject(CPGameObject* owner = nullptr);
    ~CPAnimatedObject() override;
    CPAnimatedObject(const CPAnimatedObject&) = delete;
    CPAnimatedObject& operator=(const CPAnimatedObject&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPAnimatedObject"; }

    // --- IPRenderNode: the counts are those of the frame WriteVertices
    // writes next in this pass ---
    int32_t GetVertexCount() override;
    int32_t GetIndexCount() override;
    // Writes the frame the counts announced, then moves the playback on:
    // a completed loop is counted, and reaching the loop limit holds the
    // frame before the last from the next query on.
    void WriteVertices(CPVertex* vertices, uint16_t* indices, uint16_t base, bool staticAppend) override;
    CPSmartPtr<CPMaterial> GetMaterial() override { return m_material; }

    // --- IPAnimatedNode ---
    void StartAnimation(const AnimationRequest& request, bool restart) override;
    void SetMaterial(const CPSmartPtr<CPMaterial>& material) override { m_material = material; }
    IPRenderNode* CloneForOwner(CPGameObject* owner) const override;

    // Stores the animation under the name, replacing an earlier one; the
    // first one added becomes current and plays from the program's start.
    void AddAnimation(const std::string& name, CPAnimation* animation);
    CPAnimation* FindAnimation(const std::string& name) const;
    void AddModifier(CPTextureAnimation* modifier);

    CPGameObject* GetOwner() const { return m_owner; }
    void SetOwner(CPGameObject* owner) { m_owner = owner; }
    CPAnimation* GetCurrentAnimation() const { return m_current; }
    const std::string& GetCurrentName() const { return m_currentName; }
    bool IsStopped() const { return m_stopped; }
    int32_t GetLoopsDone() const { return m_loopsDone; }
    // The frame index shown now (held or chosen by the clock); -1 for none.
    int32_t GetShownFrame() const;

private:
    const AnimationFrame* ShownFrame() const;
    void Post(const char* command);

    CPGameObject* m_owner;
    CPSmartPtr<CPMaterial> m_material;
    std::unordered_map<std::string, CPAnimation*> m_animations; // the manager's
    CPAnimation* m_current = nullptr;
    double m_startTime = 0.0;
    int32_t m_loopLimit = 0;
    int32_t m_loopsDone = 0;
    int32_t m_reportedFrame = -1;
    int32_t m_reportFrame = -1;
    float m_speed = 1.0f;
    int32_t m_targetSerial = 0;
    int32_t m_currentFrame = -1;
    bool m_stopped = false;
    std::string m_currentName;
    bool m_hasModifiers = false;
    std::vector<CPTextureAnimation*> m_modifiers; // owned
};
