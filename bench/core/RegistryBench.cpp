// Object lookups with a game's worth of live objects: the registry's own
// lookups (by serial, by address, and a script argument naming a destroyed
// object) beside the address map rebuilt per unknown value, which is what a
// lookup cost before the registry kept its maps up to date.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include <lua5.1/lua.hpp>

#include "core/MMObject.h"
#include "script/ScriptObjects.h"

namespace
{
class Thing : public IPMMObject
{
public:
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "Thing"; }
};

struct Population
{
    explicit Population(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            things.push_back(std::make_unique<Thing>());
        auto gone = std::make_unique<Thing>();
        staleSerial = gone->GetSerial();
        staleAddress = gone.get();
    }
    std::vector<std::unique_ptr<Thing>> things;
    int32_t staleSerial = 0;
    const IPMMObject* staleAddress = nullptr;  // never dereferenced
};

constexpr size_t kLiveObjects = 20000;

void FindBySerial(benchmark::State& state)
{
    Population population(kLiveObjects);
    const int32_t serial = population.things[kLiveObjects / 2]->GetSerial();
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectRegistry::Find(serial));
}

void StaleScriptArgument(benchmark::State& state)
{
    Population population(kLiveObjects);
    lua_State* L = luaL_newstate();
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(population.staleSerial)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ToScriptObject(L, 1));
    lua_close(L);
}

void UnknownAddress(benchmark::State& state)
{
    Population population(kLiveObjects);
    for (auto _ : state)
        benchmark::DoNotOptimize(IsLiveObject(population.staleAddress));
}

// The former way: an unknown address rebuilt the whole address map first.
void UnknownAddressRebuildingTheMap(benchmark::State& state)
{
    Population population(kLiveObjects);
    std::unordered_map<const IPMMObject*, int32_t> cache;
    for (auto _ : state) {
        cache.clear();
        ObjectRegistry::ForEach([&](IPMMObject* live) { cache[live] = live->GetSerial(); });
        benchmark::DoNotOptimize(cache.count(population.staleAddress));
    }
}
}

BENCHMARK(FindBySerial);
BENCHMARK(StaleScriptArgument);
BENCHMARK(UnknownAddress);
BENCHMARK(UnknownAddressRebuildingTheMap)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
