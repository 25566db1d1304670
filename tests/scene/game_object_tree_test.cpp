#include <gtest/gtest.h>

#include <memory>

#include "scene/GameObject.h"

namespace
{
TEST(GameObjectTree, DestroyingAChildTakesItOutOfItsParentsNameMap)
{
    auto root = std::make_unique<CPGameObject>("root");
    auto* child = new CPGameObject("wheel");
    ASSERT_TRUE(root->AddChild(child));
    ASSERT_EQ(root->FindChild("wheel"), child);
    delete child;
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_EQ(root->FindChild("wheel"), nullptr);
}
}
