#include "render/RenderQueue.h"

#include "core/GlobalTimer.h"

#include "render/Camera.h"
#include "render/Effect.h"
#include "render/Material.h"
#include "render/TextureBlock.h"

CPRenderQueue::CPRenderQueue() = default;

CPRenderQueue::~CPRenderQueue() = default;

CPRenderQueue::PassNode& CPRenderQueue::GetPass(int key)
{
    auto [it, inserted] = m_passes.try_emplace(key);
    if (inserted) {
        it->second.key = key;
        MatrixIdentity(&it->second.world);
    }
    return it->second;
}

const CPRenderQueue::PassNode* CPRenderQueue::FindPass(int key) const
{
    auto it = m_passes.find(key);
    return it == m_passes.end() ? nullptr : &it->second;
}

void CPRenderQueue::QueueMaterial(CPMaterial* material)
{
    if (!material)
        return;
    PassNode& pass = GetPass(material->GetPassKey());
    ++pass.childCount;

    CPEffect* effect = material->GetEffect();
    EffectNode* effectNode = nullptr;
    for (auto& node : pass.effectNodes)
        if (node->effect.Get() == effect)
            effectNode = node.get();
    if (!effectNode) {
        pass.effectNodes.push_back(NewEffectNode());
        effectNode = pass.effectNodes.back().get();
        effectNode->effect = effect;
        effectNode->frameStamp = g_FrameCount;  // made for a use in this frame
    }
    ++effectNode->childCount;

    CPTextureBlock* textures = material->GetTextureBlock();
    TextureNode* textureNode = nullptr;
    for (auto& node : effectNode->textureNodes)
        if (node->textures.Get() == textures)
            textureNode = node.get();
    if (!textureNode) {
        effectNode->textureNodes.push_back(NewTextureNode());
        textureNode = effectNode->textureNodes.back().get();
        textureNode->textures = textures;
        textureNode->material = material;
        textureNode->frameStamp = g_FrameCount;
    }
    ++textureNode->childCount;
}

std::unique_ptr<CPRenderQueue::TextureNode> CPRenderQueue::NewTextureNode()
{
    if (m_spareTextureNodes.empty())
        return std::make_unique<TextureNode>();
    std::unique_ptr<TextureNode> node = std::move(m_spareTextureNodes.back());
    m_spareTextureNodes.pop_back();
    return node;
}

std::unique_ptr<CPRenderQueue::EffectNode> CPRenderQueue::NewEffectNode()
{
    if (m_spareEffectNodes.empty())
        return std::make_unique<EffectNode>();
    std::unique_ptr<EffectNode> node = std::move(m_spareEffectNodes.back());
    m_spareEffectNodes.pop_back();
    return node;
}

void CPRenderQueue::Recycle(std::unique_ptr<TextureNode> node)
{
    if (!node)
        return;
    *node = TextureNode();
    m_spareTextureNodes.push_back(std::move(node));
}

void CPRenderQueue::Recycle(std::unique_ptr<EffectNode> node)
{
    if (!node)
        return;
    for (auto& texture : node->textureNodes)
        Recycle(std::move(texture));
    node->textureNodes.clear();
    node->frameStamp = 0;
    node->childCount = 0;
    node->effect = nullptr;
    m_spareEffectNodes.push_back(std::move(node));
}

void CPRenderQueue::SetPassCamera(int key, CPBaseCamera* camera)
{
    PassNode& pass = GetPass(key);
    ++pass.childCount;
    pass.camera = camera;
}

void CPRenderQueue::SetPassTransform(const MATRIX& world, int key)
{
    PassNode& pass = GetPass(key);
    ++pass.childCount;
    pass.hasWorld = true;
    pass.world = world;
}

void CPRenderQueue::Clear() { m_passes.clear(); }

size_t CPRenderQueue::GetMaterialNodeCount() const
{
    size_t n = 0;
    for (const auto& [key, pass] : m_passes)
        for (const auto& effect : pass.effectNodes)
            n += effect->textureNodes.size();
    return n;
}

size_t CPRenderQueue::GetEffectNodeCount() const
{
    size_t n = 0;
    for (const auto& [key, pass] : m_passes)
        n += pass.effectNodes.size();
    return n;
}

void CPRenderQueue::StampUsedAndDropItems(EffectNode& effect, int frame)
{
    for (auto& texture : effect.textureNodes) {
        CPMaterial* material = texture->material.Get();
        if (!material || material->GetItems().empty())
            continue;
        texture->frameStamp = frame;
        effect.frameStamp = frame;
        material->ClearItems();
    }
}
