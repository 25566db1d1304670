// Texture animations: which type words and parameters make an animation,
// and what each kind does to the vertices over time, with the project's
// seeded rand().
#include "render/TextureAnimation.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "core/GlobalTimer.h"
#include "core/Random.h"

namespace
{

using Animation = std::unique_ptr<CPTextureAnimation>;

Animation Make(const std::string& type, const std::vector<std::string>& parameters)
{
    return Animation(CreateTextureAnimation(type, parameters));
}

CPVertex Vertex(float u, float v, uint32_t diffuse = 0xFF000000u)
{
    CPVertex p;
    p.u0 = u;
    p.v0 = v;
    p.diffuse = diffuse;
    return p;
}

class TextureAnimationTest : public ::testing::Test
{
protected:
    void SetUp() override { SeedRand(1); }
    void TearDown() override { g_DeltaTime = savedDelta; }
    // Writes one vertex through the animation with this frame time.
    CPVertex Write(CPTextureAnimation& animation, const CPVertex& source, float dt)
    {
        g_DeltaTime = dt;
        CPVertex out;
        animation.ModifyVertices(&out, &source, 1);
        return out;
    }
    float savedDelta = g_DeltaTime;
};

} // namespace

TEST_F(TextureAnimationTest, TypeWordsAndParameters)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> parameters;
        bool made;
    };
    const Case cases[] = {
        {"anim", {"4", "2", "8"}, true},
        {"ANIM", {"4", "2", "8"}, true},
        {"anim", {"4", "2"}, false},
        {"anim", {"4", "2", "8", "1"}, false},
        {"anim", {"4", "2x", "8"}, false},
        {"anim", {"0", "2", "8"}, false},
        {"anim", {"4", "0", "8"}, false},
        {"anim", {"-3", "2", "8"}, false},
        {"anim", {"100000", "100000", "8"}, false},
        {"anim", {"", "2", "8"}, false}, // passes the character test, but is 0 columns
        {"flick", {"10", "100", "200"}, true},
        {"Flick", {"10", "100"}, false},
        {"movingtex", {"0.5", "0"}, true},
        {"movingtex", {"0.5", "1e3"}, false},
        {"fade", {"255"}, true},
        {"fade", {}, false},
        {"environment", {"2"}, true},
        {"environment", {"2", "3"}, false},
        {"wobble", {"1"}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " with " + std::to_string(c.parameters.size()));
        EXPECT_EQ(Make(c.type, c.parameters) != nullptr, c.made);
    }
}

TEST_F(TextureAnimationTest, AtlasPlaysRowByRow)
{
    Animation anim = Make("ANIM", {"4", "2", "8"});
    ASSERT_TRUE(anim);
    // 8 frames per second, a write every 1/8 s: one frame per write.
    struct Step
    {
        int frame;
        float u, v; // of the source corner (1, 1)
    };
    const Step steps[] = {
        {1, 0.50f, 0.5f}, {2, 0.75f, 0.5f}, {3, 1.00f, 0.5f}, {4, 0.25f, 1.0f},
        {5, 0.50f, 1.0f}, {6, 0.75f, 1.0f}, {7, 1.00f, 1.0f}, {0, 0.25f, 0.5f}, {1, 0.50f, 0.5f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        const CPVertex out = Write(*anim, Vertex(1, 1), 0.125f);
        EXPECT_EQ(static_cast<CPAtlasAnimation&>(*anim).GetCurrentFrame(), s.frame);
        EXPECT_FLOAT_EQ(out.u0, s.u);
        EXPECT_FLOAT_EQ(out.v0, s.v);
    }
    auto& atlas = static_cast<CPAtlasAnimation&>(*anim);
    EXPECT_FLOAT_EQ(atlas.GetUOffset(5), 0.25f);
    EXPECT_FLOAT_EQ(atlas.GetVOffset(5), 0.5f);

    // A clone goes on from the same point, on its own clock.
    Animation copy(anim->Clone());
    Write(*anim, Vertex(0, 0), 0.125f);
    EXPECT_EQ(atlas.GetCurrentFrame(), 2);
    EXPECT_EQ(static_cast<CPAtlasAnimation&>(*copy).GetCurrentFrame(), 1);
    Write(*copy, Vertex(0, 0), 0.25f);
    EXPECT_EQ(static_cast<CPAtlasAnimation&>(*copy).GetCurrentFrame(), 3);

    // A clock run backwards or far out still lands on a frame of the atlas.
    for (float dt : {-0.3f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        Write(*anim, Vertex(0, 0), dt);
        EXPECT_GE(atlas.GetCurrentFrame(), 0);
        EXPECT_LT(atlas.GetCurrentFrame(), 8);
    }
}

TEST_F(TextureAnimationTest, FlickerStaysBetweenItsLevelsOfTheVertexAlpha)
{
    Animation flick = Make("flick", {"10", "100", "200"});
    ASSERT_TRUE(flick);
    EXPECT_EQ(static_cast<CPFlickerAnimation&>(*flick).GetPhase(), 16838.0f) << "the phase is the first rand() of seed 1";
    struct Case
    {
        uint32_t sourceAlpha;
        uint32_t low, high;
    };
    const Case cases[] = {{255, 100, 200}, {128, 50, 101}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceAlpha);
        uint32_t seenLow = 255, seenHigh = 0;
        for (int i = 0; i < 400; ++i) {
            const CPVertex out = Write(*flick, Vertex(0, 0, c.sourceAlpha << 24 | 0x123456u), 0.013f);
            EXPECT_EQ(out.diffuse & 0xFFFFFFu, 0xFFFFFFu) << "white";
            const uint32_t a = out.diffuse >> 24;
            seenLow = std::min(seenLow, a);
            seenHigh = std::max(seenHigh, a);
        }
        EXPECT_GE(seenLow, c.low);
        EXPECT_LE(seenHigh, c.high);
        EXPECT_LE(seenLow, c.low + 5) << "it reaches down";
        EXPECT_GE(seenHigh + 5, c.high) << "and up";
    }
}

TEST_F(TextureAnimationTest, FadeGoesFromOpaqueToTransparentAndResets)
{
    Animation fade = Make("fade", {"255"});
    ASSERT_TRUE(fade);
    const uint32_t expected[] = {191, 127, 63, 0, 0};
    for (uint32_t alpha : expected) {
        const CPVertex out = Write(*fade, Vertex(0, 0, 0x80102030u), 0.25f);
        EXPECT_EQ(out.diffuse, alpha << 24 | 0xFFFFFFu);
    }
    fade->Reset();
    EXPECT_EQ(Write(*fade, Vertex(0, 0), 0.25f).diffuse, 191u << 24 | 0xFFFFFFu);
    Animation rising = Make("fade", {"-1000"});
    EXPECT_EQ(Write(*rising, Vertex(0, 0), 1.0f).diffuse >> 24, 255u) << "never past opaque";
}

TEST_F(TextureAnimationTest, MovingTextureScrollsAndWraps)
{
    // rand() gives 16838 first: the u offset starts at 8419, v at 0.
    Animation moving = Make("movingtex", {"0.5", "0"});
    ASSERT_TRUE(moving);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 0.25f};
    for (float u : expected) {
        const CPVertex out = Write(*moving, Vertex(0.125f, 0.5f), 0.5f);
        EXPECT_FLOAT_EQ(out.u0, 0.125f + u);
        EXPECT_FLOAT_EQ(out.v0, 0.5f) << "v untouched";
    }

    struct Case
    {
        float in, out;
    };
    const Case wraps[] = {
        {0.3f, 0.3f}, {1.0f, 1.0f}, {1.5f, 0.5f}, {2.0f, 1.0f}, {7.25f, 0.25f}, {0.0f, 0.0f},
        {-0.5f, 0.5f}, {-1.0f, 0.0f}, {-3.75f, 0.25f},
        {std::numeric_limits<float>::infinity(), 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : wraps)
        EXPECT_FLOAT_EQ(CPMovingTexture::Wrap(c.in), c.out) << c.in;

    // Offsets far beyond the float spacing of 1 still come back in range.
    Animation fast = Make("movingtex", {"1000000", "-1000000"});
    for (int i = 0; i < 3; ++i) {
        Write(*fast, Vertex(0, 0), 0.016f);
        auto& m = static_cast<CPMovingTexture&>(*fast);
        EXPECT_GE(m.GetUOffset(), 0.0f);
        EXPECT_LE(m.GetUOffset(), 1.0f);
        EXPECT_GE(m.GetVOffset(), 0.0f);
        EXPECT_LE(m.GetVOffset(), 1.0f);
    }
}

TEST_F(TextureAnimationTest, EnvironmentCoordinatesFromPositionAndNormal)
{
    Animation env = Make("environment", {"2"});
    ASSERT_TRUE(env);
    CPVertex source = Vertex(0.25f, 0.75f, 0x80FF0000u);
    source.x = 2;
    source.y = 4;
    source.z = 9;
    source.nx = 0.2f;
    source.ny = -0.4f;
    source.nz = 1;
    CPVertex vertices[2] = {source, source};
    vertices[1].x = -6;
    env->ModifyVertices(vertices, vertices, 2); // in place
    EXPECT_FLOAT_EQ(vertices[0].u1, 1.1f);
    EXPECT_FLOAT_EQ(vertices[0].v1, 1.8f);
    EXPECT_FLOAT_EQ(vertices[1].u1, -2.9f);
    EXPECT_FLOAT_EQ(vertices[0].u0, 0.25f) << "the first pair is kept";
    EXPECT_EQ(vertices[0].diffuse, 0x80FF0000u);
}

TEST_F(TextureAnimationTest, TwoModifiersScrollThenFade)
{
    Animation moving = Make("movingtex", {"0.5", "0"});
    Animation fade = Make("fade", {"255"});
    CPVertex source = Vertex(0.125f, 0, 0xFFFFFFFFu);
    CPVertex out;
    g_DeltaTime = 0.5f;
    moving->ModifyVertices(&out, &source, 1);
    fade->ModifyVertices(&out, &out, 1);
    EXPECT_FLOAT_EQ(out.u0, 0.375f);
    EXPECT_EQ(out.diffuse >> 24, 127u);
}
