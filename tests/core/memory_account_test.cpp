// Memory charged to whoever asked: held bytes move with their holder and go
// back when it goes, a refusal sticks for the rest of the scope, caches and
// work count only where the scope says so, and outside a scope nothing is
// charged.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "LimitedAccount.h"
#include "core/MemoryAccount.h"

TEST(MemoryAccount, HeldBytesAreChargedReplacedAndGivenBack)
{
    auto account = std::make_shared<LimitedAccount>(1000);
    CPHeldMemory held;
    {
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(held.Charge(600));
        EXPECT_EQ(account->held, 600u);
        // A replacement needs only the difference: 900 fits beside nothing
        // else, though 600 + 900 would not.
        ASSERT_TRUE(held.Charge(900));
        EXPECT_EQ(account->held, 900u);
        ASSERT_TRUE(held.Charge(100));
        EXPECT_EQ(account->held, 100u);
        EXPECT_FALSE(scope.WasRefused());
    }
    // The bytes stay held after the scope, and move with their holder.
    CPHeldMemory moved = std::move(held);
    EXPECT_EQ(held.GetBytes(), 0u);
    EXPECT_EQ(moved.GetBytes(), 100u);
    EXPECT_EQ(account->held, 100u);
    moved.Clear();
    EXPECT_EQ(account->held, 0u);
    {
        CPHeldMemory gone;
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(gone.Charge(300));
    }
    EXPECT_EQ(account->held, 0u) << "given back when the holder goes";
}

TEST(MemoryAccount, ARefusalChangesNothingAndSticksForTheScope)
{
    auto account = std::make_shared<LimitedAccount>(1000);
    CPHeldMemory held;
    CPMemoryChargeScope scope(account, true);
    ASSERT_TRUE(held.Charge(400));
    EXPECT_FALSE(held.Charge(1200));
    EXPECT_EQ(held.GetBytes(), 400u) << "what it held stays";
    EXPECT_EQ(account->held, 400u);
    EXPECT_TRUE(scope.WasRefused());
    EXPECT_TRUE(IsMemoryChargeRefused());
    EXPECT_TRUE(IsCachedMemoryRefused());
    // Every later charge is refused without asking, however small.
    const int asked = account->asked;
    EXPECT_FALSE(held.Charge(401));
    EXPECT_FALSE(HoldBuiltMemory(1));
    EXPECT_FALSE(HoldCachedMemory(1));
    EXPECT_FALSE(ChargeHostWork(1));
    EXPECT_EQ(account->asked, asked);
    EXPECT_EQ(account->held, 400u);
}

TEST(MemoryAccount, BuiltBytesAreGatheredForTheObjectThatTakesThem)
{
    auto account = std::make_shared<LimitedAccount>(1000);
    CPHeldMemory object;
    {
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(HoldBuiltMemory(300));
        ASSERT_TRUE(HoldBuiltMemory(200));
        EXPECT_EQ(account->held, 500u);
        object = scope.TakeBuilt();
    }
    EXPECT_EQ(object.GetBytes(), 500u);
    EXPECT_EQ(account->held, 500u);
    {
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(HoldBuiltMemory(250));
        EXPECT_FALSE(HoldBuiltMemory(251));
        EXPECT_EQ(account->held, 750u);
        // Nothing takes them: the object was not made.
    }
    EXPECT_EQ(account->held, 500u);
}

TEST(MemoryAccount, CachesAndWorkCountWhereTheScopeSays)
{
    auto account = std::make_shared<LimitedAccount>(1000);
    {
        CPMemoryChargeScope scope(account, false);
        EXPECT_TRUE(HoldCachedMemory(5000)) << "caches do not count here";
        EXPECT_EQ(account->held, 0u);
    }
    {
        CPMemoryChargeScope scope(account, true, 100);
        EXPECT_TRUE(HoldCachedMemory(700));
        EXPECT_EQ(account->held, 700u) << "held for good: nothing gives it back";
        EXPECT_TRUE(ChargeHostWork(60));
        EXPECT_FALSE(IsCachedMemoryRefused());
        EXPECT_FALSE(ChargeHostWork(41)) << "past the allowance";
        EXPECT_EQ(scope.GetWork(), 101u);
        EXPECT_TRUE(scope.WasRefused());
        EXPECT_FALSE(HoldCachedMemory(1));
    }
    EXPECT_EQ(account->held, 700u);
}

TEST(MemoryAccount, OutsideAScopeOrPausedNothingIsCharged)
{
    auto account = std::make_shared<LimitedAccount>(100);
    CPHeldMemory held;
    EXPECT_TRUE(held.Charge(1 << 30));
    EXPECT_EQ(held.GetBytes(), 0u);
    EXPECT_TRUE(HoldBuiltMemory(1 << 30));
    EXPECT_TRUE(HoldCachedMemory(1 << 30));
    EXPECT_TRUE(ChargeHostWork(uint64_t(1) << 40));
    EXPECT_FALSE(IsMemoryChargeRefused());

    CPMemoryChargeScope outer(account, true);
    ASSERT_TRUE(held.Charge(80));
    {
        CPMemoryChargePause pause;
        EXPECT_TRUE(HoldCachedMemory(1000));
        CPHeldMemory game;
        EXPECT_TRUE(game.Charge(1000));
        // The game's own work replacing the asker's gives the asker's back.
        EXPECT_TRUE(held.Charge(50));
        EXPECT_EQ(held.GetBytes(), 0u);
    }
    EXPECT_EQ(account->held, 0u);
    {
        // An inner scope of another account takes the bytes over; the outer
        // one is in force again after it.
        auto other = std::make_shared<LimitedAccount>(100);
        CPMemoryChargeScope inner(other, false);
        ASSERT_TRUE(held.Charge(90));
        EXPECT_EQ(other->held, 90u);
        EXPECT_EQ(account->held, 0u);
        held.Clear();
    }
    EXPECT_FALSE(HoldCachedMemory(101));
    EXPECT_TRUE(outer.WasRefused());
}
