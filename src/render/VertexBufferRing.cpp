#include "render/VertexBufferRing.h"

#include <algorithm>
#include <cstring>

#include "core/MessageLog.h"
#include "core/RoomByHalves.h"
#include "render/Material.h"
#include "render/RenderBlock.h"
#include "render/RenderError.h"
#include "render/RenderNode.h"

namespace
{
const char* kSource = "Render\\PIVertexBuffer";

// Written into the last vertex a node reports before it writes: still there
// afterwards means the node wrote fewer vertices than it said. A quiet NaN
// with a payload no real position has.
constexpr uint32_t kVertexSentinel = 0x7FC5A17Eu;
// The fill's lists (a block's runs, its own-buffer nodes by record) are
// kept from frame to frame and grow by halves, from this much room.
constexpr size_t kLeastRoom = 8;
// Written into every index slot first; it is never a valid ring index,
// since a pair holds at most 65535 vertices.
constexpr uint16_t kIndexSentinel = 0xFFFF;

template <class Buffer> void ReleaseBuffer(Buffer*& buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

std::string Describe(IPRenderNode* node)
{
    CPSmartPtr<CPMaterial> material = node->GetMaterial();
    std::string text = node->GetClassName();
    if (material && material->GetEffect())
        text += " (" + material->GetEffect()->GetName() + ")";
    return text;
}

void Refuse(IPRenderNode* node, const char* why, int vertices, int indices)
{
    GetMessageLog()->Print(0, "Render: %s with %d vertices and %d indices %s; it is not drawn this frame\n",
                           Describe(node).c_str(), vertices, indices, why);
}
}

CPIVertexBuffer::CPIVertexBuffer(GfxDevice* device, int ringSize)
    : m_device(device), m_vertexBuffers(size_t(std::max(ringSize, 1)), nullptr),
      m_indexBuffers(size_t(std::max(ringSize, 1)), nullptr)
{
}

CPIVertexBuffer::~CPIVertexBuffer() { ReleaseAll(); }

void CPIVertexBuffer::ReleaseAll()
{
    if (m_locked)
        Unlock(true);
    for (GfxVertexBuffer*& buffer : m_vertexBuffers)
        ReleaseBuffer(buffer);
    for (GfxIndexBuffer*& buffer : m_indexBuffers)
        ReleaseBuffer(buffer);
}

void CPIVertexBuffer::OnDeviceLost() { ReleaseAll(); }

void CPIVertexBuffer::OnDeviceReset() { Create(m_static, m_vertexCapacity, m_indexCapacity); }

bool CPIVertexBuffer::Create(bool isStatic, int vertexCapacity, int indexCapacity)
{
    m_currentSlot = 0;
    if (m_vertexBuffers[0] || m_indexBuffers[0] || !m_device)
        return false;
    m_static = isStatic;
    m_vertexCapacity = vertexCapacity > 0 ? vertexCapacity : kDefaultVertexCapacity;
    m_indexCapacity = indexCapacity > 0 ? indexCapacity : kDefaultIndexCapacity;
    const uint32_t usage = (isStatic ? 0u : GFXUSAGE_DYNAMIC) | GFXUSAGE_WRITEONLY;
    bool ok = true;
    for (size_t slot = 0; slot < m_vertexBuffers.size(); ++slot) {
        HRESULT hr = m_device->CreateVertexBuffer(uint32_t(m_vertexCapacity) * uint32_t(sizeof(CPVertex)),
                                                  usage | GFXUSAGE_DONOTCLIP, GFXFVF_SCENEVERTEX, GFXPOOL_DEFAULT,
                                                  &m_vertexBuffers[slot], nullptr);
        if (FAILED(hr)) {
            ReportDeviceError(kSource, __LINE__, "CreateVertexBuffer", hr);
            m_vertexBuffers[slot] = nullptr;
            ok = false;
        }
        hr = m_device->CreateIndexBuffer(uint32_t(m_indexCapacity) * 2u, usage, GFXFMT_INDEX16, GFXPOOL_DEFAULT,
                                         &m_indexBuffers[slot], nullptr);
        if (FAILED(hr)) {
            ReportDeviceError(kSource, __LINE__, "CreateIndexBuffer", hr);
            m_indexBuffers[slot] = nullptr;
            ok = false;
        }
    }
    return ok;
}

bool CPIVertexBuffer::IsDeviceLost() const { return !m_device || FAILED(m_device->TestCooperativeLevel()); }

bool CPIVertexBuffer::Lock(int vertexCount, int indexCount, bool lockVertices, int slot)
{
    if (m_locked)
        return false;
    if (slot != -1) {
        if (slot < 0 || slot >= GetRingSize())
            return false;
        m_currentSlot = slot;
    }
    const uint32_t flags = (m_static ? 0u : GFXLOCK_DISCARD) | GFXLOCK_NOSYSLOCK;
    m_indexPosition = 0;
    m_vertexCount = 0;
    GfxVertexBuffer* vertices = m_vertexBuffers[size_t(m_currentSlot)];
    GfxIndexBuffer* indices = m_indexBuffers[size_t(m_currentSlot)];
    // Released by a failed reset: nothing to lock.
    if (!indices || (lockVertices && !vertices))
        return false;
    const int vertexLimit = vertexCount > 0 ? std::min(vertexCount, m_vertexCapacity) : m_vertexCapacity;
    const int indexLimit = indexCount > 0 ? std::min(indexCount, m_indexCapacity) : m_indexCapacity;

    void* vertexData = nullptr;
    if (lockVertices) {
        HRESULT hr = vertices->Lock(0, uint32_t(vertexLimit) * uint32_t(sizeof(CPVertex)), &vertexData, flags);
        if (FAILED(hr) || !vertexData) {
            ReportDeviceError(kSource, __LINE__, "VertexBuffer::Lock", hr);
            return false;
        }
    }
    void* indexData = nullptr;
    HRESULT hr = indices->Lock(0, uint32_t(indexLimit) * 2u, &indexData, flags);
    if (FAILED(hr) || !indexData) {
        ReportDeviceError(kSource, __LINE__, "IndexBuffer::Lock", hr);
        if (lockVertices)
            vertices->Unlock();
        return false;
    }
    m_vertexData = static_cast<CPVertex*>(vertexData);
    m_indexData = static_cast<uint16_t*>(indexData);
    m_verticesLocked = lockVertices;
    m_vertexLimit = lockVertices ? std::min(vertexLimit, kMaxVerticesPerPair) : 0;
    m_indexLimit = indexLimit;
    m_locked = true;
    ++m_pairsThisFrame;
    return true;
}

void CPIVertexBuffer::Unlock(bool unlockVertices)
{
    if (!m_locked)
        return;
    if (unlockVertices && m_verticesLocked) {
        if (GfxVertexBuffer* vertices = m_vertexBuffers[size_t(m_currentSlot)])
            vertices->Unlock();
        m_verticesLocked = false;
    }
    if (GfxIndexBuffer* indices = m_indexBuffers[size_t(m_currentSlot)])
        indices->Unlock();
    m_currentSlot = (m_currentSlot + 1) % GetRingSize();
    m_locked = false;
    m_vertexData = nullptr;
    m_indexData = nullptr;
    m_vertexLimit = m_indexLimit = 0;
}

void CPIVertexBuffer::ResetCounts()
{
    m_indexPosition = 0;
    m_vertexCount = 0;
    m_pairsThisFrame = 0;
    m_pendingVertices = m_pendingIndices = 0;
    m_fullReported = false;
}

void CPIVertexBuffer::SetPendingCounts(int vertexCount, int indexCount)
{
    m_pendingVertices = std::max(vertexCount, 0);
    m_pendingIndices = std::max(indexCount, 0);
}

bool CPIVertexBuffer::Fits(int vertexCount, int indexCount) const
{
    return m_vertexData && m_indexData && m_vertexCount + vertexCount <= m_vertexLimit &&
           m_indexPosition + indexCount <= m_indexLimit;
}

bool CPIVertexBuffer::SwitchPair(int vertexCount, int indexCount)
{
    Unlock(true);
    // Every pair of the ring already holds this frame's geometry, which is
    // drawn only after all blocks are filled: discarding one would draw
    // garbage.
    if (m_pairsThisFrame >= GetRingSize()) {
        if (!m_fullReported)
            GetMessageLog()->Print(0, "Render: the %d vertex buffer pairs are full this frame; the rest is not drawn\n",
                                   GetRingSize());
        m_fullReported = true;
        return false;
    }
    // What is still to come, and at least what is to be written now.
    auto count = [](int pending, int needed, int capacity) {
        const int wanted = std::max(pending, needed);
        return wanted >= capacity ? 0 : wanted;
    };
    return Lock(count(m_pendingVertices, vertexCount, m_vertexCapacity),
                count(m_pendingIndices, indexCount, m_indexCapacity), !m_static, -1);
}

bool CPIVertexBuffer::WriteNode(IPRenderNode* node, int vertexCount, int indexCount)
{
    const int base = m_vertexCount;
    CPVertex* vertices = m_vertexData + base;
    uint16_t* indices = m_indexData + m_indexPosition;
    std::memcpy(&vertices[vertexCount - 1].x, &kVertexSentinel, sizeof kVertexSentinel);
    std::fill(indices, indices + indexCount, kIndexSentinel);

    node->WriteVertices(vertices, indices, uint16_t(base), m_static);

    uint32_t last;
    std::memcpy(&last, &vertices[vertexCount - 1].x, sizeof last);
    if (last == kVertexSentinel) {
        Refuse(node, "writes fewer vertices than it reports", vertexCount, indexCount);
        return false;
    }
    const uint32_t low = uint32_t(base), high = uint32_t(base + vertexCount);
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] < low || indices[i] >= high) {
            Refuse(node,
                   indices[i] == kIndexSentinel ? "writes fewer indices than it reports"
                                                : "writes indices outside its own vertices",
                   vertexCount, indexCount);
            return false;
        }
    }
    m_vertexCount += vertexCount;
    m_indexPosition += indexCount;
    return true;
}

bool CPIVertexBuffer::FillFromBlock(CPIVBlock* block)
{
    if (!block || (block->m_vertexCount == 0 && block->m_dynamicList.empty()))
        return false;
    // A block that does not fit what is left of the pair starts a fresh one,
    // so that it stays one draw.
    if (m_locked && (m_vertexCount > 0 || m_indexPosition > 0) &&
        !Fits(block->m_vertexCount, block->m_indexCount))
        SwitchPair(block->m_vertexCount, block->m_indexCount);

    block->m_ranges.clear();
    block->m_ownBufferNodes.clear();
    auto openRange = [this]() {
        CPRingRange range;
        range.vertexBuffer = m_vertexBuffers[size_t(m_currentSlot)];
        range.indexBuffer = m_indexBuffers[size_t(m_currentSlot)];
        range.firstVertex = m_vertexCount;
        range.firstIndex = m_indexPosition;
        return range;
    };
    auto closeRange = [block](const CPRingRange& range) {
        if (range.indexCount > 0) {
            ReserveByHalves(block->m_ranges, block->m_ranges.size() + 1, kLeastRoom);
            block->m_ranges.push_back(range);
        }
    };

    // Own-buffer nodes by buffer record, records in order of first appearance.
    m_groupCount = 0;
    CPRingRange range = openRange();
    int writtenVertices = 0, writtenIndices = 0;
    for (const CPSmartPtr<IPRenderNode>& entry : block->m_dynamicList) {
        IPRenderNode* node = entry.Get();
        if (node->HasOwnBuffers()) {
            const CPNamedBuffers* record = node->GetNamedBuffers();
            const auto used = m_groups.begin() + std::ptrdiff_t(m_groupCount);
            auto group = std::find_if(m_groups.begin(), used, [&](const auto& g) { return g.first == record; });
            if (group == used) {
                if (m_groupCount == m_groups.size()) {
                    ReserveByHalves(m_groups, m_groups.size() + 1, kLeastRoom);
                    m_groups.emplace_back();
                }
                group = m_groups.begin() + std::ptrdiff_t(m_groupCount++);
                group->first = record;
                group->second.clear();
            }
            ReserveByHalves(group->second, group->second.size() + 1, kLeastRoom);
            group->second.push_back(node);
            continue;
        }
        const int vertices = node->GetVertexCount();
        const int indices = node->GetIndexCount();
        // Counted in the pending totals as the fill counted them.
        if (vertices > 0 && indices > 0) {
            m_pendingVertices = std::max(0, m_pendingVertices - vertices);
            m_pendingIndices = std::max(0, m_pendingIndices - indices);
        }
        if (indices == 0)
            continue;  // nothing to draw
        if (vertices <= 0 || indices < 0 || indices % 3 != 0) {
            Refuse(node, "is no triangle list", vertices, indices);
            continue;
        }
        if (vertices > std::min(m_vertexCapacity, int(kMaxVerticesPerPair)) || indices > m_indexCapacity) {
            Refuse(node, "is larger than a whole vertex buffer pair", vertices, indices);
            continue;
        }
        if (!m_locked)
            continue;  // the lock failed or the ring is full: reported already
        if (!Fits(vertices, indices)) {
            closeRange(range);
            // This node and what comes after it.
            if (!SwitchPair(vertices + m_pendingVertices, indices + m_pendingIndices))
                continue;
            range = openRange();
            if (!Fits(vertices, indices))
                continue;
        }
        if (!WriteNode(node, vertices, indices))
            continue;
        range.vertexCount += vertices;
        range.indexCount += indices;
        writtenVertices += vertices;
        writtenIndices += indices;
    }
    closeRange(range);
    block->m_vertexCount = writtenVertices;
    block->m_indexCount = writtenIndices;
    size_t ownBufferNodes = 0;
    for (size_t g = 0; g < m_groupCount; ++g)
        ownBufferNodes += m_groups[g].second.size();
    ReserveByHalves(block->m_ownBufferNodes, ownBufferNodes);
    for (size_t g = 0; g < m_groupCount; ++g)
        for (IPRenderNode* node : m_groups[g].second)
            block->m_ownBufferNodes.emplace_back(node);
    block->m_written = true;
    return true;
}

bool CPIVertexBuffer::AppendObject(IPRenderNode* node)
{
    if (!node)
        return false;
    const int vertices = node->GetVertexCount();
    const int indices = node->GetIndexCount();
    if (vertices <= 0 || m_appended.count(node))
        return false;
    if (indices < 0 || indices % 3 != 0) {
        Refuse(node, "is no triangle list", vertices, indices);
        return false;
    }
    // The static cursor is the append vertex, kept across locks.
    m_vertexCount = m_nextAppendVertex;
    if (!Fits(vertices, indices))
        return false;
    if (!WriteNode(node, vertices, indices))
        return false;
    m_appended.emplace(node, m_nextAppendVertex);
    m_nextAppendVertex += vertices;
    return true;
}
