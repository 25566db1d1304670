// The render queue's spare nodes: made by halves when none is left, and a
// node put back comes out again as new, holding nothing of its last use.
#include "render/RenderQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/GlobalTimer.h"
#include "render/Material.h"
#include "render/TextureBlock.h"

namespace
{
constexpr int kPass = 50;

// Materials of one pass and no effect, each with a texture block of its
// own, so that each takes a texture node of the pass's one effect node.
struct Materials
{
    std::vector<std::unique_ptr<CPTextureBlock>> textures;
    std::vector<std::unique_ptr<CPMaterial>> materials;
    explicit Materials(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            textures.push_back(std::make_unique<CPTextureBlock>(std::vector<CPTexture*>{}));
            materials.push_back(std::make_unique<CPMaterial>(kPass, nullptr, textures.back().get()));
        }
    }
};

// The pass's effect nodes, as the frame does with expired ones.
void ExpireAll(CPRenderQueue& queue)
{
    auto& effects = queue.GetPass(kPass).effectNodes;
    for (auto& effect : effects)
        queue.Recycle(std::move(effect));
    effects.clear();
}

TEST(RenderQueue, MakesSpareNodesByHalvesAndHandsThemOutAsNew)
{
    CPRenderQueue queue;
    Materials first(20);
    std::vector<size_t> made;
    for (const auto& material : first.materials) {
        queue.QueueMaterial(material.get());
        if (made.empty() || made.back() != queue.GetTextureNodesMade())
            made.push_back(queue.GetTextureNodesMade());
    }
    EXPECT_EQ(made, (std::vector<size_t>{8, 16, 24}));
    EXPECT_EQ(queue.GetEffectNodesMade(), CPRenderQueue::kFirstNodes);
    ASSERT_EQ(queue.GetMaterialNodeCount(), 20u);

    // Expired, the nodes serve materials they never held, made over as new.
    ExpireAll(queue);
    EXPECT_EQ(queue.GetMaterialNodeCount(), 0u);
    EXPECT_EQ(queue.GetSpareTextureNodeCount(), 24u);
    g_FrameCount += 100;
    Materials second(24);
    for (const auto& material : second.materials)
        queue.QueueMaterial(material.get());
    EXPECT_EQ(queue.GetTextureNodesMade(), 24u) << "no node made again";
    EXPECT_EQ(queue.GetEffectNodesMade(), CPRenderQueue::kFirstNodes);

    const CPRenderQueue::PassNode* pass = queue.FindPass(kPass);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->effectNodes.size(), 1u);
    const CPRenderQueue::EffectNode& effect = *pass->effectNodes[0];
    EXPECT_EQ(effect.childCount, 24);
    EXPECT_EQ(effect.frameStamp, g_FrameCount);
    ASSERT_EQ(effect.textureNodes.size(), 24u);
    std::set<const CPMaterial*> held;
    for (size_t i = 0; i < effect.textureNodes.size(); ++i) {
        const CPRenderQueue::TextureNode& node = *effect.textureNodes[i];
        EXPECT_EQ(node.material.Get(), second.materials[i].get()) << i;
        EXPECT_EQ(node.textures.Get(), second.textures[i].get()) << i;
        EXPECT_EQ(node.childCount, 1) << i;
        EXPECT_EQ(node.frameStamp, g_FrameCount) << i;
        held.insert(node.material.Get());
    }
    EXPECT_EQ(held.size(), 24u);
    ExpireAll(queue);
}
} // namespace
