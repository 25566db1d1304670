// The weather: the weather, layer and set files, the record and period
// draws with an injected generator, the active layers at each weather
// change, and the change itself in the frame.
#include "sky_fixture.h"

#include <cmath>

#include "sky/CloudLayer.h"
#include "sky/SkyText.h"
#include "sky/WeatherTable.h"

using sky_test::QueuedRandom;
using sky_test::SkyTest;
using sky_test::WeatherRecordLines;

namespace
{
CPSkyText Text(const std::string& bytes)
{
    CPSkyText text;
    text.LoadFromMemory(bytes.data(), bytes.size());
    return text;
}

// Serves every file from memory by its kind.
struct MemoryFiles : CPSkyFiles {
    std::map<SkyFileKind, std::string> files;
    bool Open(SkyFileKind kind, const std::string&, CPSkyText& text) const override
    {
        const auto found = files.find(kind);
        text.LoadFromMemory(found == files.end() ? nullptr : found->second.data(),
                            found == files.end() ? 0 : found->second.size());
        return found != files.end();
    }
};
}

TEST(Weather, TheWeatherFileHoldsFifteenLinesPerRecord)
{
    std::string file = "count 2\n" + WeatherRecordLines("a.txt", 0.25f, 1, 7.0f) + WeatherRecordLines("b.txt");
    CPSkyText text = Text(file);
    WeatherTable table;
    table.Read(text);
    ASSERT_EQ(table.Count(), 2u);
    const WeatherRecord& r = table.Records()[0];
    EXPECT_FLOAT_EQ(r.fadeDuration, 7.0f);
    EXPECT_FLOAT_EQ(r.baseDuration, 120.0f);
    EXPECT_FLOAT_EQ(r.jitter, 0.5f);
    EXPECT_EQ(r.layerFile, "a.txt");
    EXPECT_EQ(r.overcast, 1);
    EXPECT_FLOAT_EQ(r.chance, 0.25f);
    EXPECT_EQ(table.Records()[1].layerFile, "b.txt");

    for (const char* empty : {"count 0\n", "count -3\n", "count none\n"}) {
        CPSkyText none = Text(std::string(empty) + WeatherRecordLines());
        WeatherTable nothing;
        nothing.Read(none);
        EXPECT_EQ(nothing.Count(), 0u) << empty;
    }
}

TEST(Weather, ASetIsScaledTurnedAndMeasured)
{
    // Two points, two particles; scale 2, a quarter turn about z.
    const std::string set = "points 2\np 0 0 0\np 1 0 0\nparticles 2\n"
                            "pos 10 0 0\nab 3 4\nc 0.5\nk 0\nsize 3 4\n"
                            "pos 0 5 1\nab 0 0\nc 0\nk 7\nsize 1 0\n"
                            "A 1\nB 2\nC 3\nD 4\nE 5\nF 6\nG 7\nH 8\n";
    CPSkyText text = Text(set);
    CloudSet cloud;
    cloud.Read(text, 2.0f, 1.5707964f);
    ASSERT_EQ(cloud.particles.size(), 2u);
    const CloudParticle& p = cloud.particles[0];
    EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(p.position.y, 20.0f, 1e-4f) << "(20, 0, 0) turned a quarter about z";
    EXPECT_EQ(p.valueA, 3);
    EXPECT_EQ(p.valueB, 4);
    EXPECT_FLOAT_EQ(p.sizeA, 6.0f);
    EXPECT_FLOAT_EQ(p.sizeB, 8.0f);
    EXPECT_NEAR(p.direction.y, 1.0f, 1e-5f) << "from point 0 to the particle";
    EXPECT_EQ(p.owner, &cloud);
    EXPECT_EQ(cloud.particles[1].direction, VECTOR3()) << "a point index past the points";
    // Extents: particle 0 reaches y = 20 + 10; particle 1 sits at (-10, 0, 2)
    // with radius 2.
    EXPECT_NEAR(cloud.extent, 30.0f, 1e-4f);
    EXPECT_NEAR(cloud.halfWidth, 12.0f * 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(cloud.valueA, 1.0f);
    EXPECT_FLOAT_EQ(cloud.valueB, 2.0f);
    EXPECT_FLOAT_EQ(cloud.valuesCtoH[5], 8.0f);
    EXPECT_FLOAT_EQ(cloud.scale, 2.0f);
}

TEST(Weather, ALayerReadsItsSetsThroughItsFiles)
{
    MemoryFiles files;
    files.files[SkyFileKind::Set] = "points 0\nparticles 1\npos 1 2 3\nab 0 0\nc 0\nk -1\nsize 0 0\n";
    const std::string layerFile = "offset 1 2 3\nv1 0.5\nv2 2\nvec 0 0 1\nv3 4\nsets 2\n"
                                  "file a.txt\npos 10 0 0\nscale 1\nangle 0\nentry 0.25\n"
                                  "file b.txt\npos 0 10 0\nscale 1\nangle 0\nentry 0.75\n";
    CPSkyText text = Text(layerFile);
    CloudLayer layer;
    layer.Read(text, files);
    ASSERT_EQ(layer.GetSetCount(), 2u);
    EXPECT_EQ(layer.GetSet(0).filePosition, VECTOR3(10, 0, 0));
    EXPECT_EQ(layer.GetSet(0).position, VECTOR3(11, 2, 3)) << "file position + offset";
    EXPECT_FLOAT_EQ(layer.GetEntryValue(1), 0.75f);
    EXPECT_EQ(layer.GetSet(1).particles.size(), 1u);

    layer.SetFade(true, true);
    EXPECT_TRUE(layer.fadingIn);
    EXPECT_FALSE(layer.fadingOut);
    EXPECT_FLOAT_EQ(layer.GetSet(0).fadeValue1, 255.0f);
    EXPECT_FLOAT_EQ(layer.GetSet(0).fadeValue2, 0.0f);
    EXPECT_TRUE(layer.GetSet(0).updateFlag1 && layer.GetSet(0).updateFlag2);
    layer.SetFade(false, false);
    EXPECT_TRUE(layer.GetSet(1).fadingOut);
    EXPECT_FLOAT_EQ(layer.GetSet(1).fadeValue1, 255.0f) << "no reset keeps the values";
}

TEST(Weather, TheRecordDraw)
{
    auto table = [](std::vector<float> chances) {
        std::string file = "count " + std::to_string(chances.size()) + "\n";
        for (float chance : chances)
            file += WeatherRecordLines("l.txt", chance);
        CPSkyText text = Text(file);
        WeatherTable t;
        t.Read(text);
        return t;
    };
    struct Case {
        const char* what;
        std::vector<float> chances;
        int current;
        std::deque<int> draws;
        int expected;
        int calls; // generator calls spent
    } cases[] = {
        {"k = r mod N, accepted", {1, 1, 1}, 0, {5, 0}, 2, 2},
        {"the current record is drawn again", {1, 1, 1}, 2, {2, 4, 0}, 1, 3},
        {"rejected when p * 0.01 exceeds the chance", {1, 0.5f, 1}, 0, {1, 51, 1, 50}, 1, 4},
        {"chance 0 passes only with p = 0", {1, 0}, 0, {1, 1, 1, 100}, 1, 4},
        {"chance 1 or more always passes", {1, 3}, 0, {1, 99}, 1, 2},
        {"one record stays", {1}, 0, {}, 0, 0},
        {"no record stays", {}, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QueuedRandom random;
        random.values = c.draws;
        EXPECT_EQ(table(c.chances).DrawNext(c.current, std::ref(random)), c.expected);
        EXPECT_EQ(random.calls, c.calls);
    }

    // Nothing can pass: the draw gives up and changes to the first other record.
    QueuedRandom never;
    for (int i = 0; i < 4 * WeatherTable::kMaxDraws; ++i)
        never.values.push_back(i % 2 ? 50 : 1);
    EXPECT_EQ(table({0, 0, 0}).DrawNext(0, std::ref(never)), 1);
    EXPECT_EQ(table({0, 0, 0}).DrawNext(1, [] { return 1; }), 0) << "a generator stuck on the current record";
    EXPECT_LE(never.calls, WeatherTable::kMaxDraws);
}

TEST(Weather, ThePeriodDraw)
{
    struct Case {
        float base, jitter;
        int r;
        float expected;
    } cases[] = {
        {120, 0.5f, 1234, 120 + 0.1f * (1234 % 1200) - 60},
        {120, 0.5f, 1199, 120 + 119.9f - 60},
        {120, 0.0f, 777, 120},           // m = 0: no random term
        {10, -0.5f, 777, 10 + 5},        // m < 0: no random term
        {0.01f, 0.5f, 9, 0.01f - 0.005f} // m truncated to 0
    };
    for (const Case& c : cases) {
        WeatherRecord record;
        record.baseDuration = c.base;
        record.jitter = c.jitter;
        int calls = 0;
        const float period = DrawWeatherPeriod(record, [&] {
            ++calls;
            return c.r;
        });
        EXPECT_NEAR(period, c.expected, 1e-3f) << c.base << " " << c.jitter;
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(SkyTest, TheActiveLayersAtEachWeatherChange)
{
    // Three layers A, B, C and one record per layer.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        WriteFile(std::string("Data/Clouds/") + name, sky_test::kLayer);
    std::string settings = sky_test::WithLine(sky_test::kSettings, "layers", "layers 3");
    settings = sky_test::WithLine(settings, "layer", "layer a.txt\nlayer b.txt\nlayer c.txt");
    WriteClouds(settings, "count 4\n" + WeatherRecordLines("a.txt") + WeatherRecordLines("b.txt") +
                              WeatherRecordLines("c.txt") + WeatherRecordLines("missing.txt"));
    CPDynamicSky sky;
    sky.Load("skyscape0.txt");
    CloudLayer* a = sky.FindLayer("a.txt");
    CloudLayer* b = sky.FindLayer("b.txt");
    CloudLayer* c = sky.FindLayer("c.txt");
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(sky.GetActiveLayers(), std::vector<CloudLayer*>{a});

    // Each step: the record whose layer comes next, and the list after it.
    struct Step {
        const char* what;
        int record;
        std::vector<CloudLayer*> expected;
    } steps[] = {
        {"(A) with A again stays", 0, {a}},
        {"(A) with B gives (A, B)", 1, {a, b}},
        {"(A, B) with C gives (B, C)", 2, {b, c}},
        {"(B, C) with B coming back gives (C, B)", 1, {c, b}},
        {"(C, B) with B, the outgoing layer, empties the list", 1, {}},
        {"a missing layer is never listed", 3, {}},
        {"() with A gives (A)", 0, {a}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The frame's weather change with the generator steered to the record.
        QueuedRandom random;
        random.values = {step.record == sky.GetWeatherIndex() ? 0 : step.record, 0, 0};
        if (step.record == sky.GetWeatherIndex()) {
            // The draw never repeats a record: copy it in by hand.
            sky.StartWeather();
        } else {
            sky.SetRandom(std::ref(random));
            sky.SetWeatherClock(1e6f);
            Frame(sky);
            ASSERT_EQ(sky.GetWeatherIndex(), step.record);
        }
        EXPECT_EQ(sky.GetActiveLayers(), step.expected);
        if (step.expected.size() == 2) {
            EXPECT_TRUE(step.expected[0]->fadingOut) << "the outgoing layer fades out";
            EXPECT_TRUE(step.expected[1]->fadingIn);
            EXPECT_FLOAT_EQ(step.expected[1]->GetSet(0).fadeValue1, 255.0f);
        }
    }
}

TEST_F(SkyTest, TheWeatherChangesOnceItsClockPassesThePeriod)
{
    QueuedRandom random;
    random.values = {100}; // the first period: 60 + 10
    CPDynamicSky sky;
    sky.SetRandom(std::ref(random));
    sky.Load("skyscape0.txt");
    ASSERT_FLOAT_EQ(sky.GetWeatherPeriod(), 70.0f);

    // The weather clock runs at the frame time x the sky speed (4): 56 s of
    // weather in 14 s of frames, with no change yet.
    for (int i = 0; i < 14; ++i)
        Frame(sky, 1.0f);
    EXPECT_FLOAT_EQ(sky.GetWeatherClock(), 56.0f);
    EXPECT_EQ(sky.GetWeatherIndex(), 0);
    EXPECT_TRUE(sky.IsWeatherFadingIn());
    // Within the fade time (10) of the period's end the fade-in stops.
    Frame(sky, 1.0f);
    EXPECT_FLOAT_EQ(sky.GetWeatherClock(), 60.0f);
    EXPECT_FALSE(sky.IsWeatherFadingIn());
    // At 72 > 70 the next record is drawn (k = 1, p = 0) with a new period.
    random.values = {1, 0, 500};
    Frame(sky, 3.0f);
    EXPECT_EQ(sky.GetWeatherIndex(), 1);
    EXPECT_FLOAT_EQ(sky.GetWeatherClock(), 0.0f);
    EXPECT_FLOAT_EQ(sky.GetWeatherPeriod(), 110.0f);
    EXPECT_TRUE(sky.IsWeatherFadingIn());
    EXPECT_FLOAT_EQ(sky.GetWeatherFadeTimer(), 0.0f);
}
