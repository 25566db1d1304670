#include "render/RenderBlock.h"

#include <algorithm>
#include <cstdint>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "render/Material.h"
#include "render/Render.h"

namespace
{
// Every material block there is, so that a node deleted in the middle of a
// frame can be taken off the lists that hold it.
std::vector<CPIVBlock*>& LiveMaterialBlocks()
{
    // Never destroyed: a block may outlive the static objects at exit.
    static auto* blocks = new std::vector<CPIVBlock*>();
    return *blocks;
}
} // namespace

IPRenderNode::~IPRenderNode()
{
    if (m_blockListings > 0)
        CPIVBlock::ForgetNode(this);
}

CPIVBlock::CPIVBlock(CPMaterial* material, CPIVertexBuffer* ring) : m_ring(ring), m_material(material)
{
    LiveMaterialBlocks().push_back(this);
}

CPIVBlock::~CPIVBlock()
{
    Reset();
    std::vector<CPIVBlock*>& blocks = LiveMaterialBlocks();
    blocks.erase(std::find(blocks.begin(), blocks.end(), this));
}

void CPIVBlock::ForgetNode(IPRenderNode* node)
{
    for (CPIVBlock* block : LiveMaterialBlocks()) {
        if (node->m_blockListings <= 0)
            return;
        auto listed = [node](const CPSmartPtr<IPRenderNode>& entry) { return entry.Get() == node; };
        const auto gone = std::remove_if(block->m_dynamicList.begin(), block->m_dynamicList.end(), listed);
        node->m_blockListings -= int32_t(block->m_dynamicList.end() - gone);
        block->m_dynamicList.erase(gone, block->m_dynamicList.end());
        std::erase_if(block->m_ownBufferNodes, listed);
    }
}

void CPIVBlock::AddObject(IPRenderNode* node)
{
    if (!node)
        return;
    ++node->m_blockListings;
    m_dynamicList.emplace_back(node);
    if (node->HasOwnBuffers())
        return;
    const int vertices = node->GetVertexCount();
    const int indices = node->GetIndexCount();
    // Negative counts are refused when the block is filled; here they must
    // not hide the others.
    if (vertices > 0)
        m_vertexCount += vertices;
    if (indices > 0)
        m_indexCount += indices;
}

void CPIVBlock::Reset()
{
    for (const CPSmartPtr<IPRenderNode>& entry : m_dynamicList)
        --entry->m_blockListings;
    m_dynamicList.clear();
    // Nodes listed last frame may be gone by the next one.
    m_ownBufferNodes.clear();
    m_ranges.clear();
    m_vertexCount = m_indexCount = 0;
    m_written = false;
}

void CPIVBlock::Reserve(size_t nodes)
{
    m_dynamicList.reserve(nodes);
    m_ownBufferNodes.reserve(nodes);
    m_ranges.reserve(nodes);
}

// ---------------------------------------------------------------------------

CPRenderBlock::CPRenderBlock() = default;

CPRenderBlock::~CPRenderBlock()
{
    m_frameOrder.clear();
    m_allBlocks.clear();
    m_ring.reset();
}

bool CPRenderBlock::CreateBuffers(bool isStatic, int ringSize, int vertexCapacity, int indexCapacity)
{
    m_ringSize = ringSize;
    m_ring.reset();
    CPRender* render = GetRender();
    GfxDevice* device = render ? render->GetDevice() : nullptr;
    bool created = false;
    if (device && ringSize > 0) {
        m_ring = std::make_unique<CPIVertexBuffer>(device, ringSize);
        created = m_ring->Create(isStatic, vertexCapacity, indexCapacity);
        if (!created)
            m_ring.reset();
    }
    for (auto& [material, kept] : m_allBlocks)
        kept.block->SetRing(m_ring.get());
    if (created)
        m_static = isStatic;
    return created;
}

void CPRenderBlock::ReleaseBuffers()
{
    Reset();
    for (auto& [material, kept] : m_allBlocks)
        kept.block->SetRing(nullptr);
    m_ring.reset();
}

CPIVBlock* CPRenderBlock::GetMaterialBlock(CPMaterial* material)
{
    if (!material)
        return nullptr;
    if (material == m_lastMaterial)
        return m_lastBlock;
    KeptBlock& kept = m_allBlocks[material];
    if (!kept.block)
        kept.block = std::make_unique<CPIVBlock>(material, m_ring.get());
    CPIVBlock* block = kept.block.get();
    if (kept.frame != m_frame) {
        kept.frame = m_frame;
        m_frameOrder.push_back(block);
    }
    m_lastMaterial = material;
    m_lastBlock = block;
    return block;
}

void CPRenderBlock::KeepBlocksFor(const std::vector<CPMaterial*>& materials)
{
    m_allBlocks.reserve(m_allBlocks.size() + materials.size());
    for (CPMaterial* material : materials) {
        if (!material)
            continue;
        KeptBlock& kept = m_allBlocks[material];
        if (kept.block)
            continue;
        kept.block = std::make_unique<CPIVBlock>(material, m_ring.get());
        kept.block->Reserve(kFirstBlockNodes);
        material->ReserveItems(kFirstBlockNodes);
    }
    m_frameOrder.reserve(m_allBlocks.size());
}

void CPRenderBlock::SubmitRenderTree(IPRenderTreeNode* object) { SubmitTree(object, 0, nullptr); }

void CPRenderBlock::SubmitRenderTree(IPRenderTreeNode* object, const IPTreeSight& sight)
{
    SubmitTree(object, 0, &sight);
}

bool CPRenderBlock::Enters(IPRenderTreeNode* object, int depth)
{
    if (!object)
        return false;
    if (m_static && !object->IsStaticNode())
        return false;
    if (depth >= kMaxTreeDepth) {
        if (!m_depthReported)
            GetMessageLog()->Print(0, "Render: a render tree deeper than %d levels is cut there\n", kMaxTreeDepth);
        m_depthReported = true;
        return false;
    }
    return true;
}

void CPRenderBlock::SubmitTree(IPRenderTreeNode* object, int depth, const IPTreeSight* sight)
{
    if (!Enters(object, depth))
        return;
    if (sight && depth > 0 && !sight->CanBeSeen(object)) {
        SubmitLights(object, depth);
        return;
    }
    AddNode(object);
    if (!object->IsVisibleNode())
        return;
    const size_t children = object->GetChildNodeCount();
    for (size_t i = 0; i < children; ++i)
        SubmitTree(object->GetChildNode(i), depth + 1, sight);
}

void CPRenderBlock::SubmitLights(IPRenderTreeNode* object, int depth)
{
    if (!Enters(object, depth) || !object->IsVisibleNode())
        return;
    if (object->GetNodeKind() == kRenderNodeLight)
        AddNode(object);
    const size_t children = object->GetChildNodeCount();
    for (size_t i = 0; i < children; ++i)
        SubmitLights(object->GetChildNode(i), depth + 1);
}

void CPRenderBlock::AddNode(IPRenderTreeNode* object)
{
    if (!object || !object->IsVisibleNode())
        return;
    switch (object->GetNodeKind()) {
    case kRenderNodeMesh:
    case kRenderNodeAnimated:
    case kRenderNodeSprite:
        AddRenderObject(object->GetDrawable());
        break;
    case kRenderNodeLight:
        if (IPLightSource* light = object->GetLightSource())
            if (const GfxLight* data = light->GetLightData())
                if (CPRender* render = GetRender())
                    render->SubmitLight(*data);
        break;
    default:
        break;
    }
}

void CPRenderBlock::AddRenderObject(IPRenderNode* node)
{
    if (!node)
        return;
    CPSmartPtr<CPMaterial> material = node->GetMaterial();
    if (CPIVBlock* block = GetMaterialBlock(material.Get()))
        block->AddObject(node);
}

void CPRenderBlock::AddStaticTree(IPRenderTreeNode* object)
{
    // Only a static block keeps appended geometry; a dynamic ring would
    // discard it with the next frame.
    if (m_static && m_ring)
        AppendTree(object, 0);
}

void CPRenderBlock::AppendTree(IPRenderTreeNode* object, int depth)
{
    if (!object || depth >= kMaxTreeDepth)
        return;
    if (object->IsVisibleNode() && object->GetNodeKind() == kRenderNodeMesh && object->IsStaticNode())
        if (IPRenderNode* drawable = object->GetDrawable())
            m_ring->AppendObject(drawable);
    for (size_t i = 0, n = object->GetChildNodeCount(); i < n; ++i)
        AppendTree(object->GetChildNode(i), depth + 1);
    for (size_t i = 0, n = object->GetLinkedNodeCount(); i < n; ++i)
        AppendTree(object->GetLinkedNode(i), depth + 1);
}

void CPRenderBlock::QueueMaterials()
{
    m_frameStamp = g_FrameCount;
    if (CPRender* render = GetRender())
        render->AddBlockToFill(this);
    for (CPIVBlock* block : m_frameOrder)
        if (CPMaterial* material = block->GetMaterial())
            material->QueueItem(block);
}

void CPRenderBlock::FillBuffers()
{
    if (!m_dirty)
        return;
    // Without a ring, or with the device lost, nothing is written and the
    // blocks stay unwritten, so nothing of them is drawn.
    if (!m_ring || m_ring->IsDeviceLost())
        return;

    // What the frame needs, so that only that much of a pair is locked (and
    // uploaded). A node's counts cannot change between here and its write.
    int64_t vertices = 0, indices = 0;
    for (CPIVBlock* block : m_frameOrder) {
        if (block->IsWritten())
            continue;
        for (const auto& node : block->GetDynamicList()) {
            if (node->HasOwnBuffers())
                continue;
            const int v = node->GetVertexCount(), i = node->GetIndexCount();
            if (v > 0 && i > 0) {
                vertices += v;
                indices += i;
            }
        }
    }
    auto lockCount = [](int64_t needed, int capacity) { return needed >= capacity ? 0 : int(needed); };
    const bool lockVertices = !m_static;
    m_ring->SetPendingCounts(int(std::min<int64_t>(vertices, INT32_MAX)), int(std::min<int64_t>(indices, INT32_MAX)));
    // A frame of own-buffer nodes only needs no lock at all.
    const bool needLock = indices > 0;
    if (needLock)
        m_ring->Lock(lockCount(vertices, m_ring->GetVertexCapacity()), lockCount(indices, m_ring->GetIndexCapacity()),
                     lockVertices, -1);
    for (CPIVBlock* block : m_frameOrder)
        if (!block->IsWritten())
            m_ring->FillFromBlock(block);
    m_ring->Unlock(lockVertices);
    m_dirty = false;
}

void CPRenderBlock::Reset()
{
    for (CPIVBlock* block : m_frameOrder)
        block->Reset();
    m_frameOrder.clear();
    ++m_frame;
    m_lastMaterial = nullptr;
    m_lastBlock = nullptr;
    m_dirty = true;
    if (m_ring)
        m_ring->ResetCounts();
}
