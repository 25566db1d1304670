// Fuzz target: the playback of a stored time-attack run. The save slots keep
// a run's samples as they were written, so any bytes can come back as
// samples. The input is a clock step (4 bytes) and then 68-byte samples.
// Whatever they hold, the ghost is placed only at finite positions, the
// playback position stays within the run, and a run of fewer than two
// samples never places the ghost.
#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "race/Ghost.h"
#include "scene/GameObject.h"

namespace
{
constexpr size_t kMaxSamples = 4096;

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    if (size < 4)
        return 0;
    float step;
    std::memcpy(&step, data, 4);
    if (!std::isfinite(step) || step < 0.001f || step > 10.0f)
        step = 0.05f;
    std::vector<GhostFrame> frames;
    for (size_t at = 4; at + GhostFrame::kSize <= size && frames.size() < kMaxSamples; at += GhostFrame::kSize)
        frames.push_back(GhostFrame::Decode(data + at));

    CPGameObject model("ghost");
    for (const char* part : {"bike", "bike01", "car2"})
        model.AddChild(new CPGameObject(part));
    int32_t index = 0;
    float clock = 0.0f;
    for (size_t i = 0; i < 2 * frames.size() + 8; ++i) {
        clock += step;
        const bool placed = PlaceGhost(model, frames, index, clock);
        FUZZ_CHECK(frames.size() >= 2 || !placed);
        FUZZ_CHECK(index >= 0 && (frames.empty() || size_t(index) < frames.size()));
        if (placed)
            FUZZ_CHECK(Finite(model.GetPosition()));
    }
    return 0;
}
