#pragma once
// The render queue: passes in ascending key, under each pass its effects,
// under each effect its texture blocks, each texture node holding the one
// material of that pass, effect and block. Nodes outlive frames; the frame
// removes those unused for more than 10 frames. Within a pass, effects and
// texture blocks keep the order in which they were first queued.
#include <map>
#include <memory>
#include <vector>

#include "core/SmartPtr.h"
#include "platform/gfx/math/Math3D.h"

class CPBaseCamera;
class CPEffect;
class CPMaterial;
class CPTextureBlock;

class CPRenderQueue
{
public:
    struct TextureNode {
        int frameStamp = 0;
        int childCount = 0;
        CPSmartPtr<CPTextureBlock> textures;
        CPSmartPtr<CPMaterial> material;
    };
    struct EffectNode {
        int frameStamp = 0;
        int childCount = 0;
        CPSmartPtr<CPEffect> effect;
        std::vector<std::unique_ptr<TextureNode>> textureNodes;
    };
    struct PassNode {
        int frameStamp = 0;
        int childCount = 0;
        int key = 0;
        CPSmartPtr<CPBaseCamera> camera;
        bool hasWorld = false;
        MATRIX world;
        std::vector<std::unique_ptr<EffectNode>> effectNodes;
    };

    CPRenderQueue();
    ~CPRenderQueue();
    CPRenderQueue(const CPRenderQueue&) = delete;
    CPRenderQueue& operator=(const CPRenderQueue&) = delete;

    // Files the material under its pass key, effect and texture block,
    // counting the registration at every level.
    void QueueMaterial(CPMaterial* material);
    void SetPassCamera(int key, CPBaseCamera* camera);
    void SetPassTransform(const MATRIX& world, int key);
    void Clear();
    // For a frame that cannot draw an effect's materials (device lost, Begin
    // failed): what was queued for them still counts as use, so their nodes
    // are stamped, and the queued items are dropped so they do not pile up.
    static void StampUsedAndDropItems(EffectNode& effect, int frame);

    PassNode& GetPass(int key);
    const PassNode* FindPass(int key) const;
    std::map<int, PassNode>& Passes() { return m_passes; }
    const std::map<int, PassNode>& Passes() const { return m_passes; }
    // Number of texture nodes (queued materials) over all passes.
    size_t GetMaterialNodeCount() const;
    size_t GetEffectNodeCount() const;
    // An expired node (with what it held let go) is kept for the next new
    // node, so that a material seen again after its expiry takes no new room.
    void Recycle(std::unique_ptr<TextureNode> node);
    void Recycle(std::unique_ptr<EffectNode> node);
    // Nodes made so far (in the queue or spare). When no spare one is left,
    // half as many again are made at once (at least kFirstNodes), so a frame
    // with one more material than any before seldom takes new room. A pass
    // and a new effect node start with room for kFirstNodes nodes under them.
    size_t GetTextureNodesMade() const { return m_textureNodesMade; }
    size_t GetEffectNodesMade() const { return m_effectNodesMade; }
    size_t GetSpareTextureNodeCount() const { return m_spareTextureNodes.size(); }
    static constexpr size_t kFirstNodes = 8;

private:
    std::unique_ptr<TextureNode> NewTextureNode();
    std::unique_ptr<EffectNode> NewEffectNode();

    std::map<int, PassNode> m_passes;
    // With room for every node made, so a node put back takes none.
    std::vector<std::unique_ptr<TextureNode>> m_spareTextureNodes;
    std::vector<std::unique_ptr<EffectNode>> m_spareEffectNodes;
    size_t m_textureNodesMade = 0;
    size_t m_effectNodesMade = 0;
};
