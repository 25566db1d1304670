#include "render/RenderBlock.h"

#include "core/GlobalTimer.h"
#include "render/Material.h"
#include "render/Render.h"

CPIVBlock::CPIVBlock(CPMaterial* material) : m_material(material) {}

CPIVBlock::~CPIVBlock() = default;

void CPIVBlock::SetGeometry(GfxVertexBuffer* vertices, GfxIndexBuffer* indices, int firstVertex, int vertexCount,
                            int firstIndex, int indexCount)
{
    m_vertexBuffer = vertices;
    m_indexBuffer = indices;
    m_firstVertex = firstVertex;
    m_vertexCount = vertexCount;
    m_firstIndex = firstIndex;
    m_indexCount = indexCount;
    m_written = true;
}

void CPIVBlock::AddOwnBufferNode(const MATRIX& world, CPNamedBuffers* buffers)
{
    m_ownBufferNodes.push_back(CPOwnBufferNode{world, buffers});
    m_written = true;
}

void CPIVBlock::Clear()
{
    m_ownBufferNodes.clear();
    m_vertexCount = m_indexCount = 0;
    m_firstVertex = m_firstIndex = 0;
    m_vertexBuffer = nullptr;
    m_indexBuffer = nullptr;
    m_written = false;
}

CPRenderBlock::CPRenderBlock() = default;

CPRenderBlock::~CPRenderBlock()
{
    for (auto& [material, block] : m_allBlocks)
        delete block;
}

bool CPRenderBlock::CreateBuffers(bool isStatic, int ringSize, int vertexCapacity, int indexCapacity)
{
    m_ringSize = ringSize;
    m_static = isStatic;
    return true;
}

CPIVBlock* CPRenderBlock::GetMaterialBlock(CPMaterial* material)
{
    if (!material)
        return nullptr;
    auto it = m_frameBlocks.find(material);
    if (it != m_frameBlocks.end())
        return it->second;
    CPIVBlock*& block = m_allBlocks[material];
    if (!block)
        block = new CPIVBlock(material);
    m_frameBlocks[material] = block;
    m_frameOrder.push_back(block);
    return block;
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

void CPRenderBlock::FillBuffers() { m_dirty = false; }

void CPRenderBlock::Reset()
{
    for (CPIVBlock* block : m_frameOrder)
        block->Clear();
    m_frameOrder.clear();
    m_frameBlocks.clear();
    m_dirty = true;
}
