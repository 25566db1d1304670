// The physics task's update allocates nothing once the scene has run a
// little: the grid query writes into each body's own buffer, the pose copy
// and the removals only read and shrink. Allocations are counted through the
// address sanitizer's allocation hook (the test build has it).
#include <gtest/gtest.h>

#include "BindingFixture.h"
#include "platform/MallocHook.h"

using namespace physics_test;

TEST_F(BindingTest, AnUpdateAllocatesNothingOnceTheSceneHasRun)
{
    if (!AllocationCounter::Available())
        GTEST_SKIP() << "allocations are counted in the sanitizer build";
    ASSERT_TRUE(physics->CreateWorld());
    auto height = [](float x, float y) { return 0.3f * std::sin(x / 5.0f) * std::cos(y / 5.0f); };
    Road(RoadMesh::Field(40, 2.0f, -40.0f, -40.0f, height));
    for (int i = 0; i < 6; ++i)
        Drop(Crate(VECTOR3(4.0f * float(i) - 10.0f, 1.0f, 1.0f + 2.0f * float(i))));
    Steps(120);
    // Removing an object during the run does not allocate in the updates
    // that park and free it either.
    RemovePhysicsObject(Data(objects.back().get()));

    AllocationCounter::Start();
    Steps(240);
    EXPECT_EQ(AllocationCounter::Stop(), 0);
    EXPECT_EQ(physics->GetPendingRemovalCount(), 0u);
}
