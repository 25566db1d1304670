// The physics task's update allocates nothing once the scene has run a
// little: the grid query writes into each body's own buffer, the pose copy
// and the removals only read and shrink.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "BindingFixture.h"

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    if (g_counting)
        ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_counting)
        ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

using namespace physics_test;

TEST_F(BindingTest, AnUpdateAllocatesNothingOnceTheSceneHasRun)
{
    ASSERT_TRUE(physics->CreateWorld());
    auto height = [](float x, float y) { return 0.3f * std::sin(x / 5.0f) * std::cos(y / 5.0f); };
    Road(RoadMesh::Field(40, 2.0f, -40.0f, -40.0f, height));
    for (int i = 0; i < 6; ++i)
        Drop(Crate(VECTOR3(4.0f * float(i) - 10.0f, 1.0f, 1.0f + 2.0f * float(i))));
    Steps(120);
    // Removing an object during the run does not allocate in the updates
    // that park and free it either.
    RemovePhysicsObject(Data(objects.back().get()));

    g_allocations = 0;
    g_counting = true;
    Steps(240);
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    EXPECT_EQ(physics->GetPendingRemovalCount(), 0u);
}
