// The registry of device-object holders: order and removal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/DeviceResource.h"

namespace
{
std::vector<std::string> g_calls;

class Holder : public IPDeviceResource
{
public:
    explicit Holder(std::string name) : m_name(std::move(name)) {}
    void OnDeviceLost() override
    {
        g_calls.push_back(m_name + " lost");
        if (m_victim) {
            delete m_victim;
            m_victim = nullptr;
        }
    }
    void OnDeviceReset() override { g_calls.push_back(m_name + " reset"); }
    // Deleted by this holder during the lost walk.
    Holder* m_victim = nullptr;

private:
    std::string m_name;
};
}

TEST(DeviceResource, HoldersHearInConstructionOrderUntilDestroyed)
{
    g_calls.clear();
    const size_t before = GetDeviceResourceCount();
    auto* a = new Holder("a");
    auto* b = new Holder("b");
    auto* c = new Holder("c");
    EXPECT_EQ(GetDeviceResourceCount(), before + 3);
    BroadcastDeviceLost();
    delete b;  // gone between the two walks
    BroadcastDeviceReset();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a lost", "b lost", "c lost", "a reset", "c reset"}));
    delete a;
    delete c;
    EXPECT_EQ(GetDeviceResourceCount(), before);
}

TEST(DeviceResource, AHolderDestroyedDuringAWalkIsSkipped)
{
    g_calls.clear();
    auto* a = new Holder("a");
    auto* b = new Holder("b");
    auto* c = new Holder("c");
    a->m_victim = b;
    BroadcastDeviceLost();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a lost", "c lost"}));
    delete a;
    delete c;
}
