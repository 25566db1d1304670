#pragma once
// A started renderer on the recording device in a temporary game folder,
// with the sky's small fixture files in Data/Clouds (one block, one body,
// two weather records over one layer of one set), a level that records the
// sun light, and helpers that read the sky's draws back from the trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "render/render_fixture.h"
#include "render/material_tree.h"
#include "sky/DynamicSky.h"
#include "sky/SkyDevice.h"
#include "sky/SkyLevel.h"

namespace sky_test
{

// The literal fixture lines: one block of three colour points, one body.
inline const char* kSettings = "speed 4\n"
                               "start 0\n"
                               "radius 500\n"
                               "height 0.6\n"
                               "segments 32\n"
                               "centre 0 0 0\n"
                               "dome_tex data\\textures\\sky.tga\n"
                               "dome_fx data\\effects\\sky.fx\n"
                               "points 3\n"
                               "blocks 1\n"
                               "bodies 1\n"
                               "fx1 data\\effects\\sun.fx\n"
                               "fx2 data\\effects\\sun.fx\n"
                               "layers 1\n"
                               "weather weather0.txt\n"
                               "duration 60\n"
                               "alpha 255\n"
                               "angle 0\n"
                               "overcast 3\n"
                               "p 200 150 100\n"
                               "p 120 160 220\n"
                               "p 40 80 200\n"
                               "sun 255 240 200\n"
                               "ambient 90 90 100\n"
                               "extra1 0 0 0\n"
                               "extra2 0 0 0\n"
                               "fog 150 160 180\n"
                               "fogstart 50\n"
                               "fogend 900\n"
                               "extra 0\n"
                               "bright 0\n"
                               "orbit 45\n"
                               "effect 0\n"
                               "scale 1\n"
                               "step 0\n"
                               "axis 1 0 0\n"
                               "half 20\n"
                               "oradius 400\n"
                               "phase 0\n"
                               "textures 1\n"
                               "t data\\textures\\sun.tga\n"
                               "layer layer0.txt\n";

// One weather record of the fixture (fade 10, base 120, jitter 0.5: the
// period is 60 + 0.1 * (r mod 1200)).
inline std::string WeatherRecordLines(const std::string& layer = "layer0.txt", float chance = 1.0f,
                                      int overcast = 0, float fade = 10.0f)
{
    return "fade " + std::to_string(fade) + "\nbase 120\njitter 0.5\nlayer " + layer +
           "\nv1 0\nv2 0\nv3 0\nv4 0\nv5 0\nv6 0\nv7 0\nv8 0\novercast " + std::to_string(overcast) +
           "\nchance " + std::to_string(chance) + "\nv9 0\n";
}

inline const char* kLayer = "offset 0 0 100\nv1 1\nv2 0\nvec 0 0 1\nv3 0\nsets 1\n"
                            "file set0.txt\npos 0 0 0\nscale 1\nangle 0\nentry 0\n";
inline const char* kSet = "points 1\np 0 0 0\nparticles 1\npos 10 0 0\nab 1 0\nc 0.5\nk 0\nsize 20 15\n"
                          "A 20\nB 20\nC 128\nD 128\nE 128\nF 128\nG 128\nH 128\n";

// The text with its first line that starts with the label replaced.
inline std::string WithLine(std::string text, const std::string& label, const std::string& line)
{
    size_t at = text.compare(0, label.size() + 1, label + " ") == 0 ? 0 : text.find("\n" + label + " ");
    if (at == std::string::npos)
        return text;
    if (text[at] == '\n')
        ++at;
    const size_t end = text.find('\n', at);
    return text.replace(at, end - at, line);
}

// A level whose light the sky writes; it submits it like the race's level.
struct RecordingLevel : IPSkyLevel {
    GfxLight light;
    int submits = 0;
    GfxLight* GetLevelLight() override { return &light; }
    void SubmitLight() override
    {
        ++submits;
        GetRender()->SubmitLight(light);
    }
};

// Rand in place of the program's: hands out the queued values, then 0.
struct QueuedRandom {
    std::deque<int> values;
    int calls = 0;
    int operator()()
    {
        ++calls;
        if (values.empty())
            return 0;
        const int v = values.front();
        values.pop_front();
        return v;
    }
};

inline uint32_t DiffuseOf(const GfxTraceEntry& draw, uint32_t vertex)
{
    uint32_t colour = 0;
    const size_t at = size_t(vertex) * draw.vertexStride + 24;
    if (at + 4 <= draw.vertices.size())
        std::memcpy(&colour, draw.vertices.data() + at, 4);
    return colour;
}

class SkyTest : public render_test::RenderTest
{
protected:
    SkyTest()
    {
        EXPECT_TRUE(Start());
        WriteClouds(kSettings, "count 2\n" + WeatherRecordLines() + WeatherRecordLines());
        SetSkyLevel(&level);
    }
    ~SkyTest() override { SetSkyLevel(nullptr); }

    void WriteClouds(const std::string& settings, const std::string& weather) const
    {
        WriteFile("Data/Clouds/skyscape0.txt", settings);
        WriteFile("Data/Clouds/weather0.txt", weather);
        WriteFile("Data/Clouds/layer0.txt", kLayer);
        WriteFile("Data/Clouds/set0.txt", kSet);
    }

    // One sky frame inside a scene, the trace cleared first: the sky is
    // advanced before the scene and drawn after its opaque passes.
    void Frame(CPDynamicSky& sky, float dt = 1.0f / 60.0f)
    {
        Device()->ClearTrace();
        Device()->BeginScene();
        sky.Render(dt);
        sky.DrawBehindScene();
        Device()->EndScene();
    }
    std::vector<const GfxTraceEntry*> Draws() const { return Device()->FindDraws(); }

    RecordingLevel level;
};

} // namespace sky_test
