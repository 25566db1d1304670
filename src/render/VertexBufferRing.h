#pragma once
// The vertex-buffer ring: N dynamic vertex/index buffer pairs. Every frame
// the render blocks write their geometry into the next pair, locked with
// discard, so the driver never waits for a pair that is still being drawn.
// A material block is written as one contiguous run of a pair; when a pair
// fills up the block goes on in the next one as a second run, so every run
// names the pair it lives in and is drawn whole from it.
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/MMObject.h"
#include "platform/gfx/GfxDevice.h"
#include "render/DeviceResource.h"
#include "render/Vertex.h"

class CPIVBlock;
struct CPNamedBuffers;
class IPRenderNode;

// One run of a material block's geometry inside one buffer pair.
struct CPRingRange {
    GfxVertexBuffer* vertexBuffer = nullptr;
    GfxIndexBuffer* indexBuffer = nullptr;
    int firstVertex = 0;
    int vertexCount = 0;
    int firstIndex = 0;
    int indexCount = 0;
};

class CPIVertexBuffer : public IPMMObject, public IPDeviceResource
{
public:
    static constexpr int kDefaultVertexCapacity = 65536;
    static constexpr int kDefaultIndexCapacity = 262144;
    // 16-bit indices address at most this many vertices of one pair.
    static constexpr int kMaxVerticesPerPair = 65535;

    // ringSize pairs on the device (not counted: every buffer holds it).
    CPIVertexBuffer(GfxDevice* device, int ringSize);
    ~CPIVertexBuffer() override;
    CPIVertexBuffer(const CPIVertexBuffer&) = delete;
    CPIVertexBuffer& operator=(const CPIVertexBuffer&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPIVertexBuffer"; }
    // Unlocks, releases every buffer and forgets them, so the reset can make
    // them again.
    void OnDeviceLost() override;
    // Makes the pairs again, empty, with the kept flag and capacities.
    void OnDeviceReset() override;

    // Makes the N pairs (capacities 0 take the defaults). False when slot 0
    // already has a buffer or any creation failed (each failure reported).
    bool Create(bool isStatic, int vertexCapacity, int indexCapacity);
    // Locks the current pair (slot -1 keeps it) from 0 for the given counts
    // (0 = the whole buffer; larger counts are cut to the capacity). False,
    // with nothing locked, when already locked, when a buffer is missing or
    // a lock fails (reported).
    bool Lock(int vertexCount, int indexCount, bool lockVertices, int slot);
    // Unlocks and moves to the next pair.
    void Unlock(bool unlockVertices);
    // Writes the block's nodes into the locked pair, switching pairs when one
    // fills up, and collects its own-buffer nodes by buffer record. False for
    // a block with nothing in it. Nodes that would not fit anywhere, that
    // write other counts than they report or indices outside their own
    // vertices are left out, each with one line in the log.
    bool FillFromBlock(CPIVBlock* block);
    // Static use: writes the node once at the next append vertex. False for a
    // node without vertices, one appended already, or when nothing is locked.
    bool AppendObject(IPRenderNode* node);
    // A new frame: nothing written, no pair used yet.
    void ResetCounts();
    // What the frame still needs in the ring (an upper bound of what the
    // next FillFromBlock calls write): a pair switch locks no more than this.
    void SetPendingCounts(int vertexCount, int indexCount);

    bool IsDeviceLost() const;
    bool IsLocked() const { return m_locked; }
    bool IsStatic() const { return m_static; }
    int GetRingSize() const { return int(m_vertexBuffers.size()); }
    int GetCurrentSlot() const { return m_currentSlot; }
    int GetVertexCapacity() const { return m_vertexCapacity; }
    int GetIndexCapacity() const { return m_indexCapacity; }
    // Vertices and indices written into the current pair.
    int GetVertexCount() const { return m_vertexCount; }
    int GetIndexPosition() const { return m_indexPosition; }
    GfxVertexBuffer* GetVertexBuffer(int slot) const { return m_vertexBuffers[size_t(slot)]; }
    GfxIndexBuffer* GetIndexBuffer(int slot) const { return m_indexBuffers[size_t(slot)]; }

private:
    void ReleaseAll();
    // Closes the current pair and locks the next one for what is pending
    // (at least the counts given). False when that would come back to a pair
    // this frame already used.
    bool SwitchPair(int vertexCount, int indexCount);
    // Room left in the current lock.
    bool Fits(int vertexCount, int indexCount) const;
    // Writes the node at the cursors with the base vertex; false (logged,
    // cursors unchanged) when its output disagrees with what it reports.
    bool WriteNode(IPRenderNode* node, int vertexCount, int indexCount);

    GfxDevice* m_device;
    std::unordered_map<IPRenderNode*, int> m_appended;
    // FillFromBlock's own-buffer nodes by buffer record, records in order of
    // first appearance; the first m_groupCount entries are this fill's, the
    // rest keep their room for the next fills.
    std::vector<std::pair<const CPNamedBuffers*, std::vector<IPRenderNode*>>> m_groups;
    size_t m_groupCount = 0;
    int m_nextAppendVertex = 0;
    std::vector<GfxVertexBuffer*> m_vertexBuffers;
    std::vector<GfxIndexBuffer*> m_indexBuffers;
    int m_currentSlot = 0;
    bool m_static = false;
    bool m_locked = false;
    bool m_verticesLocked = false;
    int m_indexCapacity = kDefaultIndexCapacity;
    int m_vertexCapacity = kDefaultVertexCapacity;
    CPVertex* m_vertexData = nullptr;
    uint16_t* m_indexData = nullptr;
    int m_indexPosition = 0;
    int m_vertexCount = 0;

    // The locked part of the current pair.
    int m_vertexLimit = 0;
    int m_indexLimit = 0;
    // Pairs locked since the frame began, and what the frame still needs.
    int m_pairsThisFrame = 0;
    int m_pendingVertices = 0;
    int m_pendingIndices = 0;
    bool m_fullReported = false;
};
