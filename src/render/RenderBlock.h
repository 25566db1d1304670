#pragma once
// Render blocks: what game code submits for one frame, sorted by material.
// A CPRenderBlock keeps one material block (CPIVBlock) per material. Game
// code submits trees of game objects (SubmitRenderTree, AddNode) or single
// drawables (AddRenderObject); each frame the blocks that received
// something queue their materials, the ring is filled with their geometry,
// and the frame draws every written material block once per effect pass.
// Drawables with their own named buffers are not copied: they are listed,
// grouped by buffer, and drawn one by one with their world matrix.
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "render/DeviceResource.h"
#include "render/RenderNode.h"
#include "render/RenderTreeNode.h"
#include "render/VertexBufferRing.h"

class CPMaterial;

class CPIVBlock : public IPMMObject, public IPDeviceResource
{
public:
    CPIVBlock(CPMaterial* material, CPIVertexBuffer* ring);
    ~CPIVBlock() override;
    CPIVBlock(const CPIVBlock&) = delete;
    CPIVBlock& operator=(const CPIVBlock&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVBlock"; }
    void OnDeviceLost() override { m_written = false; }
    void OnDeviceReset() override {}

    // Lists the node for this frame; ring nodes add their counts to the totals.
    void AddObject(IPRenderNode* node);
    // Takes the node off the lists of every material block (it is being
    // deleted); what the fill already wrote of it stays in the ring.
    static void ForgetNode(IPRenderNode* node);
    // Forgets this frame: both lists emptied, counts zero, not written.
    void Reset();
    // Room for that many nodes (and runs) in the frame's lists.
    void Reserve(size_t nodes);

    CPMaterial* GetMaterial() const { return m_material.Get(); }
    CPIVertexBuffer* GetRing() const { return m_ring; }
    void SetRing(CPIVertexBuffer* ring) { m_ring = ring; }
    // Totals over the ring nodes: as submitted, then as written by the fill.
    int GetVertexCount() const { return m_vertexCount; }
    int GetIndexCount() const { return m_indexCount; }
    // Where the first run starts (0 without one).
    int GetFirstVertex() const { return m_ranges.empty() ? 0 : m_ranges.front().firstVertex; }
    int GetFirstIndex() const { return m_ranges.empty() ? 0 : m_ranges.front().firstIndex; }
    bool IsWritten() const { return m_written; }
    // Nothing submitted this frame: no ring geometry and no listed node.
    bool IsEmpty() const { return m_vertexCount == 0 && m_dynamicList.empty(); }
    // The runs the fill wrote, one draw each.
    const std::vector<CPRingRange>& GetRanges() const { return m_ranges; }
    const std::vector<CPSmartPtr<IPRenderNode>>& GetDynamicList() const { return m_dynamicList; }
    // Own-buffer nodes of this frame, those sharing a buffer pair together.
    const std::vector<CPSmartPtr<IPRenderNode>>& GetOwnBufferNodes() const { return m_ownBufferNodes; }

private:
    friend class CPIVertexBuffer;

    int m_indexCount = 0;
    int m_vertexCount = 0;
    bool m_written = false;
    std::vector<CPSmartPtr<IPRenderNode>> m_ownBufferNodes;
    CPIVertexBuffer* m_ring;
    std::vector<CPSmartPtr<IPRenderNode>> m_dynamicList;
    std::vector<CPRingRange> m_ranges;
    CPSmartPtr<CPMaterial> m_material;
};

// Asked by a culled submission of each node of a tree: whether anything
// under the node can be seen.
class IPTreeSight
{
public:
    virtual bool CanBeSeen(IPRenderTreeNode* node) const = 0;

protected:
    ~IPTreeSight() = default;
};

class CPRenderBlock : public IPMMObject, public IPDeviceResource
{
public:
    // Deeper trees are cut there (a cycle in a tree would never end).
    static constexpr int kMaxTreeDepth = 256;

    CPRenderBlock();
    ~CPRenderBlock() override;
    CPRenderBlock(const CPRenderBlock&) = delete;
    CPRenderBlock& operator=(const CPRenderBlock&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRenderBlock"; }
    void OnDeviceLost() override { m_dirty = true; }
    void OnDeviceReset() override {}

    // A new ring of ringSize pairs on the renderer's device. On failure the
    // block has no ring (it then writes and draws nothing) and false is
    // returned.
    bool CreateBuffers(bool isStatic, int ringSize, int vertexCapacity, int indexCapacity);
    // Drops the ring and its buffers (the renderer stops).
    void ReleaseBuffers();

    // The object and, when it is visible, its children, recursively. A
    // static block skips objects without the static flag with their subtrees.
    void SubmitRenderTree(IPRenderTreeNode* object);
    // The same, but of a subtree below the object that the sight says
    // cannot be seen only the lights are submitted: they may still light
    // what is seen.
    void SubmitRenderTree(IPRenderTreeNode* object, const IPTreeSight& sight);
    // One visible object: its drawable under its material, or its light into
    // the renderer's light queue.
    void AddNode(IPRenderTreeNode* object);
    // One drawable under its material, without the object's tests.
    void AddRenderObject(IPRenderNode* node);
    // Static blocks: appends the visible static meshes of the object, its
    // children and its linked objects once into the ring.
    void AddStaticTree(IPRenderTreeNode* object);

    // Stamps the block, enters it in the renderer's blocks to fill and hands
    // every material block of this frame to its material.
    void QueueMaterials();
    // Writes this frame's geometry into the ring when the block is dirty.
    // Nothing is written while the device is lost.
    void FillBuffers();
    // Forgets this frame's submissions.
    void Reset();

    // The material block of the material for this frame (made on first use
    // and kept for later frames).
    CPIVBlock* GetMaterialBlock(CPMaterial* material);
    // Makes the blocks of the materials now, with a little room, entered in
    // no frame, and room for all of them in a frame's order: a level's load
    // gives every material there is, so that one first drawn in a race frame
    // takes no new room.
    void KeepBlocksFor(const std::vector<CPMaterial*>& materials);
    static constexpr size_t kFirstBlockNodes = 4;
    // Material blocks made (used in a frame or kept for one).
    size_t GetKeptBlockCount() const { return m_allBlocks.size(); }

    CPIVertexBuffer* GetRing() const { return m_ring.get(); }
    bool IsDirty() const { return m_dirty; }
    bool IsStatic() const { return m_static; }
    int GetRingSize() const { return m_ringSize; }
    int GetFrameStamp() const { return m_frameStamp; }
    size_t GetFrameBlockCount() const { return m_frameOrder.size(); }
    // Material blocks of this frame in order of first submission.
    const std::vector<CPIVBlock*>& GetFrameBlocks() const { return m_frameOrder; }

private:
    void SubmitTree(IPRenderTreeNode* object, int depth, const IPTreeSight* sight);
    // Whether the walk goes on into the object at this depth.
    bool Enters(IPRenderTreeNode* object, int depth);
    void SubmitLights(IPRenderTreeNode* object, int depth);
    void AppendTree(IPRenderTreeNode* object, int depth);

    std::unique_ptr<CPIVertexBuffer> m_ring;
    std::vector<CPIVBlock*> m_frameOrder;
    // Every material block made, with the frame it was last entered in
    // m_frameOrder (a number Reset moves on), so a frame allocates nothing.
    struct KeptBlock {
        std::unique_ptr<CPIVBlock> block;
        uint64_t frame = 0;
    };
    std::unordered_map<CPMaterial*, KeptBlock> m_allBlocks;
    uint64_t m_frame = 1;
    // The last material submitted and its block: consecutive submissions of
    // one material skip the lookup.
    CPMaterial* m_lastMaterial = nullptr;
    CPIVBlock* m_lastBlock = nullptr;
    bool m_dirty = true;
    int m_ringSize = 0;
    int m_frameStamp = 0;
    bool m_static = false;
    bool m_depthReported = false;
};
