// Fuzz target: "Data\shots.txt". Whatever the text, every accepted line has
// a kind and its number of parameters, every prototype it makes holds
// numbers of 0 or more within their bounds, and firing each prototype and
// stepping the shots stays within the shots fired.
#include "FuzzSupport.h"

#include <cmath>
#include <memory>

#include "core/GlobalTimer.h"
#include "vehicles/ShotFile.h"
#include "vehicles/ShotKinds.h"
#include "vehicles/ShotManager.h"

namespace
{

bool NonNegative(float value) { return std::isfinite(value) && value >= 0.0f; }

bool PrototypeHolds(const CPShot* shot)
{
    if (const auto* flying = dynamic_cast<const CPFlyingShot*>(shot))
        return NonNegative(flying->GetSpeed()) && NonNegative(flying->GetRange()) &&
               NonNegative(flying->GetDamage());
    if (const auto* burst = dynamic_cast<const CPBurstShot*>(shot))
        return burst->GetCount() >= 0 && burst->GetCount() <= CPBurstShot::kMaxParticles &&
               NonNegative(burst->GetRadius()) && NonNegative(burst->GetDamage());
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    const char* text = reinterpret_cast<const char*>(data);
    const std::vector<ShotLine> lines = ParseShotFile(text, size, "Data\\shots.txt");
    for (const ShotLine& line : lines)
        FUZZ_CHECK(line.kind && !line.name.empty() && line.params.size() == line.kind->GetParamCount());

    auto shots = std::make_unique<CPShotManager>();
    shots->LoadPrototypes(text, size, "Data\\shots.txt");
    FUZZ_CHECK(shots->GetPoolCount() <= lines.size());
    size_t fired = 0;
    for (const ShotLine& line : lines) {
        CPShot* prototype = shots->FindPrototype(line.name);
        FUZZ_CHECK(prototype && prototype->GetName() == line.name && PrototypeHolds(prototype));
        if (shots->FireShot(line.name, VECTOR3(0, 0, 1), VECTOR3(1, 0.5f, 0.25f), 2.0f, nullptr))
            ++fired;
    }
    FUZZ_CHECK(shots->GetLiveCount() == fired);
    g_DeltaTime = 0.25f;
    for (int frame = 0; frame < 3; ++frame) {
        shots->Step(nullptr);
        FUZZ_CHECK(shots->GetLiveCount() <= fired);
    }
    shots->Clear();
    FUZZ_CHECK(shots->GetLiveCount() == 0);
    g_DeltaTime = 0.0f;
    return 0;
}
