#include "render/RenderQueue.h"

#include <algorithm>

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
        it->second.effectNodes.reserve(kFirstNodes);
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

namespace
{
// The next spare node; with none left, half as many again as were made.
template <class Node, class Make>
std::unique_ptr<Node> TakeSpare(std::vector<std::unique_ptr<Node>>& spare, size_t& made, Make make)
{
    if (spare.empty()) {
        const size_t more = std::max(CPRenderQueue::kFirstNodes, made / 2);
        made += more;
        spare.reserve(made);
        for (size_t i = 0; i < more; ++i)
            spare.push_back(make());
    }
    std::unique_ptr<Node> node = std::move(spare.back());
    spare.pop_back();
    return node;
}
} // namespace

std::unique_ptr<CPRenderQueue::TextureNode> CPRenderQueue::NewTextureNode()
{
    return TakeSpare(m_spareTextureNodes, m_textureNodesMade, [] { return std::make_unique<TextureNode>(); });
}

std::unique_ptr<CPRenderQueue::EffectNode> CPRenderQueue::NewEffectNode()
{
    return TakeSpare(m_spareEffectNodes, m_effectNodesMade, [] {
        auto node = std::make_unique<EffectNode>();
        node->textureNodes.reserve(kFirstNodes);
        return node;
    });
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
