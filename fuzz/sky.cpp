// Fuzz target: the sky's text files (settings, weather, cloud layer, cloud
// set). The input is cut at lines "%%" into the four files in that order; a
// sky is loaded from them and runs a few frames. Whatever the text, the
// sky keeps its shape: the dome's indices stay inside it, every block holds
// one entry per body, the block and weather indexes stay in range, the
// active layers are live layers of the sky, and what it uploads draws.
#include "FuzzSupport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/gfx/RecordingDevice.h"
#include "sky/DynamicSky.h"
#include "sky/SkyDevice.h"
#include "sky/SkyLevel.h"

namespace
{

// The four parts of the input, each served a few times so that layer lines
// naming the same part over and over cannot multiply the work.
class FuzzSkyFiles : public CPSkyFiles
{
public:
    static constexpr int kOpensPerKind = 4;

    explicit FuzzSkyFiles(const std::string& input)
    {
        size_t part = 0, begin = 0;
        while (part < m_parts.size()) {
            const size_t cut = input.find("\n%%\n", begin);
            m_parts[part++] = input.substr(begin, cut == std::string::npos ? std::string::npos : cut - begin);
            if (cut == std::string::npos)
                break;
            begin = cut + 4;
        }
    }
    bool Open(SkyFileKind kind, const std::string&, CPSkyText& text) const override
    {
        const size_t k = size_t(kind);
        if (m_opens[k]++ >= kOpensPerKind) {
            text.LoadFromMemory(nullptr, 0);
            return false;
        }
        text.LoadFromMemory(m_parts[k].data(), m_parts[k].size());
        return true;
    }

private:
    std::array<std::string, 4> m_parts;
    mutable std::array<int, 4> m_opens = {};
};

struct FuzzLevel : IPSkyLevel {
    GfxLight light;
    GfxLight* GetLevelLight() override { return &light; }
    void SubmitLight() override {}
};

GfxRecordingDevice* Device()
{
    static GfxRecordingDevice* device = [] {
        GfxRecordingDevice* d = GfxRecordingDevice::Create(nullptr, GfxPresentParameters());
        d->SetTraceEnabled(false);
        return d;
    }();
    return device;
}

bool SkyHolds(const CPDynamicSky& sky)
{
    const size_t vertices = sky.GetSourceVertices().size();
    if (vertices != size_t(sky.GetRingCount()) * (sky.GetRingCount() ? size_t(sky.GetSegments()) + 1 : 0))
        return false;
    if (vertices > CPDynamicSky::kMaxDomeVertices || sky.GetBodyCount() > size_t(CPDynamicSky::kMaxBodies))
        return false;
    for (uint16_t index : sky.GetIndices())
        if (index >= vertices)
            return false;
    for (const SkyState& block : sky.GetBlocks())
        if (block.orbitAngles.size() != sky.GetBodyCount() || block.scales.size() != sky.GetBodyCount() ||
            block.points.size() > size_t(sky.GetRingCount()) + 1)
            return false;
    if (!sky.GetBlocks().empty() && size_t(sky.GetBlockIndex()) >= sky.GetBlocks().size())
        return false;
    if (sky.GetWeatherTable().Count() > 0 && size_t(sky.GetWeatherIndex()) >= sky.GetWeatherTable().Count())
        return false;
    if (sky.GetActiveLayers().size() > 2)
        return false;
    for (const CloudLayer* layer : sky.GetActiveLayers()) {
        bool live = false;
        for (const auto& [name, owned] : sky.GetLayers())
            live |= owned.get() == layer;
        if (!layer || !live)
            return false;
    }
    return true;
}

bool SetHolds(const CloudSet& set, size_t lines)
{
    if (set.particles.size() > lines)
        return false;
    for (const CloudParticle& p : set.particles) {
        if (p.owner != &set)
            return false;
        const float length = Vec3Length(&p.direction);
        if (std::isfinite(length) && length != 0.0f && std::fabs(length - 1.0f) > 1e-3f)
            return false;
    }
    return true;
}

// One input in eight (by its bytes) draws on the recording device: each sky
// drawable's buffers take a megabyte, which would make the replay slow.
bool UsesDevice(const std::string& input)
{
    uint32_t hash = 2166136261u;
    for (char c : input)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash % 8 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzMuteGfxReports();
    FuzzEnterGameFolder(); // the sky asks the data folder for its textures and effects
    const std::string input(reinterpret_cast<const char*>(data), size);
    SkyDevice::Set(UsesDevice(input) ? Device() : nullptr);
    static FuzzLevel level;
    SetSkyLevel(&level);
    unsigned seed = unsigned(size);
    const SkyRandom random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int(seed >> 16 & 0x7fff);
    };

    FuzzSkyFiles files(input);
    CPDynamicSky sky;
    sky.SetRandom(random);
    sky.Load("skyscape0.txt", files);
    FUZZ_CHECK(SkyHolds(sky));
    for (const auto& [name, layer] : sky.GetLayers())
        for (size_t i = 0; i < layer->GetSetCount(); ++i)
            FUZZ_CHECK(SetHolds(layer->GetSet(i), size));
    const WeatherTable& table = sky.GetWeatherTable();
    for (int current = 0; current < int(table.Count()) && current < 3; ++current) {
        const int next = table.DrawNext(current, random);
        FUZZ_CHECK(next >= 0 && size_t(next) < table.Count() && (table.Count() < 2 || next != current));
    }

    if (SkyDevice::Get())
        Device()->BeginScene();
    for (float dt : {0.0f, 1.0f / 60.0f, 1e6f}) {
        sky.Render(dt);
        sky.DrawBehindScene();
        FUZZ_CHECK(SkyHolds(sky));
    }
    if (SkyDevice::Get()) {
        if (sky.GetIndices().size() >= 3)
            FUZZ_CHECK(SUCCEEDED(sky.Draw(0.0f)));
        for (size_t i = 0; i < sky.GetBodyCount(); ++i)
            FUZZ_CHECK(SUCCEEDED(sky.GetBody(i).Draw(0.0f)));
        Device()->EndScene();
    }

    SetSkyLevel(nullptr);
    SkyDevice::Set(nullptr);
    return 0;
}
