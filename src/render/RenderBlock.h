#pragma once
// Render blocks: what game code submits for one frame, sorted by material.
// A CPRenderBlock keeps one material block (CPIVBlock) per material; each
// frame the blocks that received something queue their materials, and the
// frame draws every written material block once per effect pass.
//
// This is the block's first form: geometry is placed into a material block
// by the submitter (SetGeometry: a buffer pair and the range to draw), and
// objects that keep their own named buffers are listed with their world
// matrix (AddOwnBufferNode). The vertex-buffer ring and render nodes come
// with the full render-block work.
#include <unordered_map>
#include <vector>

#include "core/MMObject.h"
#include "core/SmartPtr.h"
#include "platform/gfx/GfxResources.h"
#include "render/DeviceResource.h"

class CPMaterial;
struct CPNamedBuffers;

// One object drawn from its own buffers with its own world matrix.
struct CPOwnBufferNode {
    MATRIX world;
    CPNamedBuffers* buffers = nullptr;
};

class CPIVBlock : public IPMMObject, public IPDeviceResource
{
public:
    explicit CPIVBlock(CPMaterial* material);
    ~CPIVBlock() override;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVBlock"; }
    void OnDeviceLost() override { m_written = false; }
    void OnDeviceReset() override {}

    // The range of a buffer pair to draw this frame; marks the block written.
    void SetGeometry(GfxVertexBuffer* vertices, GfxIndexBuffer* indices, int firstVertex, int vertexCount,
                     int firstIndex, int indexCount);
    void AddOwnBufferNode(const MATRIX& world, CPNamedBuffers* buffers);
    // Forgets this frame's geometry and nodes.
    void Clear();

    CPMaterial* GetMaterial() const { return m_material.Get(); }
    int GetFirstVertex() const { return m_firstVertex; }
    int GetFirstIndex() const { return m_firstIndex; }
    int GetIndexCount() const { return m_indexCount; }
    int GetVertexCount() const { return m_vertexCount; }
    bool IsWritten() const { return m_written; }
    void SetWritten(bool written) { m_written = written; }
    // Nothing submitted this frame: no geometry and no listed nodes.
    bool IsEmpty() const { return m_vertexCount == 0 && m_ownBufferNodes.empty(); }
    const std::vector<CPOwnBufferNode>& GetOwnBufferNodes() const { return m_ownBufferNodes; }
    GfxVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    GfxIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }

private:
    int m_firstVertex = 0;
    int m_firstIndex = 0;
    int m_indexCount = 0;
    int m_vertexCount = 0;
    bool m_written = false;
    std::vector<CPOwnBufferNode> m_ownBufferNodes;
    CPSmartPtr<CPMaterial> m_material;
    GfxVertexBuffer* m_vertexBuffer = nullptr;
    GfxIndexBuffer* m_indexBuffer = nullptr;
};

class CPRenderBlock : public IPMMObject, public IPDeviceResource
{
public:
    CPRenderBlock();
    ~CPRenderBlock() override;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPRenderBlock"; }
    void OnDeviceLost() override { m_dirty = true; }
    void OnDeviceReset() override {}

    // Remembers the ring's shape; the ring itself comes later, so this
    // always succeeds.
    bool CreateBuffers(bool isStatic, int ringSize, int vertexCapacity, int indexCapacity);
    // The material block of the material for this frame (made on first use
    // and kept for later frames).
    CPIVBlock* GetMaterialBlock(CPMaterial* material);
    // Stamps the block, enters it in the renderer's blocks to fill and
    // hands every material block of this frame to its material.
    void QueueMaterials();
    // Writes what is dirty (nothing to copy yet: geometry is placed by the
    // submitter).
    void FillBuffers();
    // Forgets this frame's submissions.
    void Reset();

    bool IsDirty() const { return m_dirty; }
    bool IsStatic() const { return m_static; }
    int GetRingSize() const { return m_ringSize; }
    int GetFrameStamp() const { return m_frameStamp; }
    size_t GetFrameBlockCount() const { return m_frameBlocks.size(); }

private:
    std::vector<CPIVBlock*> m_frameOrder;  // frame blocks in order of first submission
    std::unordered_map<CPMaterial*, CPIVBlock*> m_frameBlocks;
    std::unordered_map<CPMaterial*, CPIVBlock*> m_allBlocks;
    bool m_dirty = true;
    int m_ringSize = 0;
    int m_frameStamp = 0;
    bool m_static = false;
};
