#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "core/MMObject.h"
#include "core/SmartPtr.h"

namespace
{
// Records its destruction (by name) so tests can see what was deleted and when.
class Probe : public IPMMObject
{
public:
    Probe(std::string name, std::vector<std::string>* deaths) : m_name(std::move(name)), m_deaths(deaths) {}
    ~Probe() override
    {
        if (m_deaths)
            m_deaths->push_back(m_name);
        if (onDestroy)
            onDestroy();
    }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Probe - " + m_name; }

    void (*onDestroy)() = nullptr;

private:
    std::string m_name;
    std::vector<std::string>* m_deaths;
};

class DerivedProbe : public Probe
{
public:
    using Probe::Probe;
};

class Other : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Other"; }
};

TEST(CountedPointer, SelfAssignmentKeepsObjectAndCountOne)
{
    Probe object("a", nullptr);
    CPSmartPtr<Probe> p(&object);
    ASSERT_EQ(object.GetRefCount(), 1);
    CPSmartPtr<Probe>& alias = p;
    p = alias;
    EXPECT_EQ(p.Get(), &object);
    EXPECT_EQ(object.GetRefCount(), 1);
    p = &object; // the same through a plain pointer
    EXPECT_EQ(object.GetRefCount(), 1);
}

TEST(CountedPointer, HoldersRaiseAndAnyReleaseZeroesTheCount)
{
    std::vector<std::string> deaths;
    Probe a("a", &deaths), b("b", &deaths);
    {
        CPSmartPtr<Probe> p1(&a);
        CPSmartPtr<Probe> p2 = p1;
        CPSmartPtr<IPMMObject> base = p1; // from a pointer to a derived class
        EXPECT_EQ(a.GetRefCount(), 3);
        EXPECT_EQ(base.Get(), &a);
        p2 = &b; // releases a (count 0 whatever other holders think), takes b
        EXPECT_EQ(a.GetRefCount(), 0);
        EXPECT_EQ(b.GetRefCount(), 1);
        p2 = nullptr;
        EXPECT_EQ(b.GetRefCount(), 0);
        EXPECT_TRUE(p2.IsNull());
        EXPECT_FALSE(p2);
    }
    EXPECT_TRUE(deaths.empty()); // counted pointers going away never destroy
    EXPECT_EQ(a.GetClassName(), "Probe - a");
}

TEST(CountedPointer, NullIsAcceptedEverywhere)
{
    CPSmartPtr<Probe> empty;
    CPSmartPtr<Probe> copy = empty;
    CPSmartPtr<Probe> fromNull(nullptr);
    copy = empty;
    copy = nullptr;
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(fromNull.Get(), nullptr);
}

TEST(ManagedObject, ReleasingManyTimesNeverDestroys)
{
    std::vector<std::string> deaths;
    Probe* object = new Probe("kept", &deaths);
    object->AddRef();
    object->AddRef();
    for (int i = 0; i < 5; ++i)
        object->Release();
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(object->GetClassName(), "Probe - kept");
    EXPECT_EQ(ObjectRegistry::Find(object->GetSerial()), object);
    delete object;
    EXPECT_EQ(deaths, (std::vector<std::string>{"kept"}));
}

TEST(ObjectRegistry, DestroyedObjectLooksUpAsNullAndSerialsAreNeverReused)
{
    Probe* first = new Probe("first", nullptr);
    const int32_t firstSerial = first->GetSerial();
    EXPECT_GT(firstSerial, 0);
    EXPECT_EQ(ObjectRegistry::Find(firstSerial), first);
    delete first;
    EXPECT_EQ(ObjectRegistry::Find(firstSerial), nullptr);

    // The allocator may well hand out the same address again: the serial must differ.
    Probe* second = new Probe("second", nullptr);
    EXPECT_GT(second->GetSerial(), firstSerial);
    EXPECT_EQ(ObjectRegistry::Find(firstSerial), nullptr);
    EXPECT_EQ(ObjectRegistry::Find(second->GetSerial()), second);

    // A copy is a new object with its own serial; assignment keeps identities.
    Probe copy(*second);
    EXPECT_NE(copy.GetSerial(), second->GetSerial());
    const int32_t copySerial = copy.GetSerial();
    copy = *second;
    EXPECT_EQ(copy.GetSerial(), copySerial);
    EXPECT_EQ(ObjectRegistry::Find(copySerial), &copy);
    delete second;

    EXPECT_EQ(ObjectRegistry::Find(0), nullptr);
    EXPECT_EQ(ObjectRegistry::Find(-5), nullptr);
}

TEST(ObjectRegistry, AddressLookupFollowsEveryBirthAndDeath)
{
    // Objects made one after the other in the same memory: the address names
    // whichever object lives there now, and nothing between the two.
    alignas(Other) unsigned char memory[sizeof(Other)] = {};
    const auto* at = reinterpret_cast<const IPMMObject*>(memory);
    EXPECT_EQ(ObjectRegistry::SerialAt(at), 0);
    auto* first = new (memory) Other;
    const int32_t firstSerial = first->GetSerial();
    EXPECT_EQ(ObjectRegistry::SerialAt(first), firstSerial);
    first->~Other();
    EXPECT_EQ(ObjectRegistry::SerialAt(at), 0);
    Other source;
    auto* second = new (memory) Other(source);  // a copy is registered too
    EXPECT_EQ(ObjectRegistry::SerialAt(second), second->GetSerial());
    EXPECT_NE(second->GetSerial(), firstSerial);
    EXPECT_EQ(ObjectRegistry::Find(firstSerial), nullptr);
    second->~Other();
    EXPECT_EQ(ObjectRegistry::SerialAt(at), 0);
    EXPECT_EQ(ObjectRegistry::SerialAt(nullptr), 0);
}

TEST(ObjectRegistry, FindAsChecksTheClass)
{
    DerivedProbe derived("d", nullptr);
    Other other;
    EXPECT_EQ(ObjectRegistry::FindAs<Probe>(derived.GetSerial()), &derived);
    EXPECT_EQ(ObjectRegistry::FindAs<Probe>(other.GetSerial()), nullptr);
    EXPECT_EQ(ObjectRegistry::FindAs<Other>(other.GetSerial()), &other);
}

TEST(ObjectRegistry, ForEachSurvivesObjectsDeletedDuringTheWalk)
{
    const size_t before = ObjectRegistry::LiveCount();
    std::vector<std::string> deaths;
    Probe* a = new Probe("a", &deaths);
    Probe* b = new Probe("b", &deaths);
    Probe* c = new Probe("c", &deaths);
    EXPECT_EQ(ObjectRegistry::LiveCount(), before + 3);

    std::vector<IPMMObject*> visited;
    ObjectRegistry::ForEach([&](IPMMObject* object) {
        visited.push_back(object);
        if (object == a) { // a's visit deletes b, which comes later in serial order
            delete b;
            b = nullptr;
        }
    });
    EXPECT_NE(std::find(visited.begin(), visited.end(), a), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), c), visited.end());
    EXPECT_EQ(deaths, (std::vector<std::string>{"b"}));
    delete a;
    delete c;
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
}

std::vector<std::string>* g_deaths = nullptr;

TEST(DeferredDeletion, EmptyListDoesNothing)
{
    ASSERT_EQ(PendingDeleteCount(), 0u);
    Probe bystander("bystander", nullptr);
    const size_t live = ObjectRegistry::LiveCount();
    DeletePendingObjects();
    EXPECT_EQ(ObjectRegistry::LiveCount(), live);
    EXPECT_EQ(PendingDeleteCount(), 0u);
}

TEST(DeferredDeletion, DeletesEachEntryOnceInQueueOrder)
{
    std::vector<std::string> deaths;
    g_deaths = &deaths;
    Probe* a = new Probe("a", &deaths);
    Probe* b = new Probe("b", &deaths);
    Probe* c = new Probe("c", &deaths);
    Probe* gone = new Probe("gone", &deaths);
    // c queues another object from its destructor: that one waits for the next sweep.
    c->onDestroy = [] { AddPendingDelete(new Probe("late", g_deaths)); };

    AddPendingDelete(b);
    AddPendingDelete(nullptr);
    AddPendingDelete(a);
    AddPendingDelete(b); // queued twice
    AddPendingDelete(gone);
    AddPendingDelete(c);
    delete gone; // its owner got there first
    deaths.clear();

    DeletePendingObjects();
    EXPECT_EQ(deaths, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(PendingDeleteCount(), 1u);

    DeletePendingObjects();
    EXPECT_EQ(deaths, (std::vector<std::string>{"b", "a", "c", "late"}));
    EXPECT_EQ(PendingDeleteCount(), 0u);
    g_deaths = nullptr;
}
}
