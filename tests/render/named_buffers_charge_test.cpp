// The static buffers of a mesh name are charged to the memory account in
// force, when the scope's caches count, before they are made; refused,
// there is no record, and the name is made later as ever.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LimitedAccount.h"
#include "core/MemoryAccount.h"
#include "material_tree.h"
#include "render/NamedBuffers.h"

using namespace material_tree;

TEST(NamedBufferCharges, NewBuffersAreChargedAndARefusalMakesNone)
{
    GfxRecordingDevice* device = MakeRecordingDevice();
    ASSERT_NE(device, nullptr);
    {
        CPNamedBufferStore store;
        const std::vector<CPVertex> vertices(3);
        const std::vector<uint16_t> indices{0, 1, 2};
        auto account = std::make_shared<LimitedAccount>(700);
        {
            CPMemoryChargeScope scope(account, true);
            // Three vertices of 48 bytes and three indices, in the device and
            // in the managed copy.
            ASSERT_NE(store.Get(device, "wheel", vertices.data(), indices.data(), 3, 3), nullptr);
            EXPECT_EQ(account->held, 300u);
            ASSERT_NE(store.Get(device, "WHEEL", vertices.data(), indices.data(), 3, 3), nullptr);
            EXPECT_EQ(account->held, 300u) << "the record of the name is shared";
            ASSERT_NE(store.Get(device, "door", vertices.data(), indices.data(), 3, 3), nullptr);
            EXPECT_EQ(store.Get(device, "hood", vertices.data(), indices.data(), 3, 3), nullptr);
            EXPECT_TRUE(scope.WasRefused());
            EXPECT_EQ(store.GetCount(), 2u);
        }
        EXPECT_EQ(account->held, 600u);
        CPNamedBuffers* hood = store.Get(device, "hood", vertices.data(), indices.data(), 3, 3);
        ASSERT_NE(hood, nullptr);
        EXPECT_NE(hood->vertexBuffer, nullptr);
        EXPECT_EQ(account->held, 600u) << "the game's own buffers are nobody's";
    }
    device->Release();
}
