// Vertex-frame animations (frame choice, loops, the held frame, reports,
// counts that match what is written, mirrored owners) and keyed part
// animations (ends, wraps, short and zero-length keys, the part they move).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "SceneTestHelpers.h"
#include "core/GlobalTimer.h"
#include "scene/AnimatedObject.h"
#include "scene/Animation.h"
#include "scene/AnimationManager.h"
#include "scene/GameObject.h"
#include "scene/PartAnimation.h"

namespace
{

// Frame i holds i + 1 triangles whose vertices all carry the frame's number
// in u0, so a written buffer tells which frame it came from.
AnimationBlock Frames(int count, float frameTime)
{
    AnimationBlock block;
    block.frameTime = frameTime;
    for (int i = 0; i < count; ++i) {
        AnimationFrame frame;
        for (int t = 0; t <= i; ++t) {
            for (int corner = 0; corner < 3; ++corner) {
                CPVertex v;
                v.x = float(corner == 1);
                v.y = float(corner == 2);
                v.u0 = float(i);
                frame.vertices.push_back(v);
                frame.indices.push_back(uint16_t(frame.vertices.size() - 1));
            }
        }
        block.frames.push_back(frame);
    }
    return block;
}

class AnimationTest : public ::testing::Test
{
protected:
    void SetUp() override { savedTime = g_TotalTime; }
    void TearDown() override
    {
        object.reset();
        manager.reset();
        g_TotalTime = savedTime;
    }

    // An animated object playing the frames as "play" from time 0.
    CPAnimatedObject* MakeNode(const AnimationBlock& block)
    {
        object = std::make_unique<CPGameObject>("animated");
        object->SetKind(kRenderNodeAnimated);
        auto* node = new CPAnimatedObject(object.get());
        object->SetRenderNode(node);
        object->SetEnemyController(new RecordingController(&calls));
        animation = manager->GetAnimation("animated&test", block);
        node->AddAnimation("play", animation);
        return node;
    }

    // One frame of drawing at time t: the counts, then the write. Returns
    // the frame number written (-1 for nothing) and checks that exactly the
    // reported number of vertices and indices was written.
    int Draw(CPAnimatedObject* node, double t)
    {
        g_TotalTime = t;
        const int32_t vertexCount = node->GetVertexCount();
        const int32_t indexCount = node->GetIndexCount();
        std::vector<CPVertex> vertices(64);
        std::vector<uint16_t> indices(64, 0xBEEF);
        for (CPVertex& v : vertices)
            v.u0 = -1;
        node->WriteVertices(vertices.data(), indices.data(), 0, false);
        for (size_t i = 0; i < vertices.size(); ++i)
            EXPECT_EQ(vertices[i].u0 >= 0, int32_t(i) < vertexCount) << "vertex " << i << " at t = " << t;
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_EQ(indices[i] != 0xBEEF, int32_t(i) < indexCount) << "index " << i << " at t = " << t;
        return vertexCount > 0 ? int(vertices[0].u0) : -1;
    }

    std::unique_ptr<CPAnimationManager> manager = std::make_unique<CPAnimationManager>();
    std::unique_ptr<CPGameObject> object;
    CPAnimation* animation = nullptr;
    // What the owner's enemy controller was asked: "think" when the loop
    // limit is reached, "attack" at each report.
    std::vector<std::string> calls;
    int Count(const char* call) const { return int(std::count(calls.begin(), calls.end(), call)); }
    double savedTime = 0;
};

} // namespace

TEST_F(AnimationTest, FrameChoiceWrapsByTheDurationAndNeverLeavesTheFrames)
{
    const CPAnimation* four = manager->GetAnimation("four", Frames(4, 240)); // 0.1 s frames, 0.4 s long
    EXPECT_FLOAT_EQ(four->GetDuration(), 0.4f);
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, int32_t> cases[] = {
        {-1.0, 0}, {0.0, 0}, {0.05, 0}, {0.15, 1}, {0.39, 3}, {0.4, 3}, {0.45, 0}, {0.8, 3},
        {1e12, -2}, {std::nan(""), 0}, {inf, 0},
    };
    for (const auto& [t, frame] : cases) {
        const int32_t chosen = four->ChooseFrame(t);
        if (frame == -2) {
            EXPECT_GE(chosen, 0) << t;
            EXPECT_LE(chosen, 3) << t;
        } else {
            EXPECT_EQ(chosen, frame) << t;
        }
    }
    EXPECT_EQ(manager->GetAnimation("none", Frames(0, 80))->ChooseFrame(1.0), -1) << "no frames, nothing to show";
    EXPECT_EQ(manager->GetAnimation("still", Frames(3, 0))->ChooseFrame(5.0), 0) << "a frame time of 0 stays on 0";
    EXPECT_EQ(manager->GetCount(), 3u);
}

TEST_F(AnimationTest, TheLoopLimitHoldsTheFrameBeforeTheLastFromTheNextQueryOn)
{
    CPAnimatedObject* node = MakeNode(Frames(4, 240));
    AnimationRequest request;
    request.name = "second";
    node->AddAnimation("second", animation);
    request.first = 2; // loop limit
    g_TotalTime = 0;
    node->StartAnimation(request, false);
    const std::pair<double, int> frames[] = {
        {0.05, 0}, {0.15, 1}, {0.35, 3}, {0.45, 0}, {0.75, 3},
        // The second wrap is seen here: this call still writes the frame
        // its counts announced, and the held frame shows from the next one.
        {0.85, 0}, {0.95, 2}, {1.25, 2},
    };
    for (const auto& [t, frame] : frames)
        EXPECT_EQ(Draw(node, t), frame) << "t = " << t;
    EXPECT_TRUE(node->IsStopped());
    EXPECT_EQ(node->GetLoopsDone(), 2);
    EXPECT_EQ(Count("think"), 1) << "the owner thinks once, when the limit is reached";
    EXPECT_EQ(node->GetCurrentName(), "");

    // Two frames: the held one is frame 0.
    CPAnimatedObject* two = MakeNode(Frames(2, 240));
    request.name = "play";
    request.first = 1;
    g_TotalTime = 0;
    two->StartAnimation(request, true);
    for (double t : {0.05, 0.15, 0.25, 0.35})
        Draw(two, t);
    EXPECT_TRUE(two->IsStopped());
    EXPECT_EQ(two->GetShownFrame(), 0);
}

TEST_F(AnimationTest, ReportsSpeedOffsetsAndRestarts)
{
    CPAnimatedObject* node = MakeNode(Frames(4, 240));
    AnimationRequest request;
    request.name = "fast";
    node->AddAnimation("fast", animation);
    request.speed = 2.0f;
    request.second = 2; // report frame
    g_TotalTime = 10.0;
    node->StartAnimation(request, false);
    // At double speed the 0.4 s animation plays twice in 0.4 s.
    const std::pair<double, int> frames[] = {{10.0, 0},   {10.075, 1}, {10.125, 2},
                                             {10.175, 3}, {10.225, 0}, {10.325, 2}};
    for (const auto& [t, frame] : frames)
        EXPECT_EQ(Draw(node, t), frame) << "t = " << t;
    EXPECT_EQ(Count("attack"), 2) << "one report per loop, at the first frame at or past the report frame";
    EXPECT_FALSE(node->IsStopped()) << "a loop limit of 0 never stops";

    // Without restart the same name keeps its start time.
    g_TotalTime = 20.0;
    node->StartAnimation(request, false);
    EXPECT_EQ(Draw(node, 20.0), node->GetCurrentAnimation()->ChooseFrame((20.0 - 10.0) * 2.0));
    // A start in the future shows frame 0 until then.
    request.startOffset = 5.0f;
    node->StartAnimation(request, true);
    EXPECT_EQ(Draw(node, 21.0), 0);
    // An unknown name changes nothing.
    request.name = "unknown";
    node->StartAnimation(request, true);
    EXPECT_EQ(node->GetCurrentName(), "fast");
}

TEST_F(AnimationTest, AMirroringOwnerKeepsTheTrianglesFacing)
{
    CPAnimatedObject* node = MakeNode(Frames(1, 240));
    MATRIX mirror;
    MatrixScaling(&mirror, -1, 1, 1);
    object->SetParentMatrix(mirror);
    object->MarkDirty();
    object->UpdateTransform();
    g_TotalTime = 0;
    CPVertex vertices[3];
    uint16_t indices[3];
    node->WriteVertices(vertices, indices, 10, false);
    EXPECT_EQ(indices[0], 10);
    EXPECT_EQ(indices[1], 12);
    EXPECT_EQ(indices[2], 11);
    EXPECT_EQ(vertices[1].x, -1.0f) << "positions go through the owner's world matrix";
}

namespace
{

class EndCounter : public CPGameObject
{
public:
    EndCounter() : CPGameObject("part") {}
    void OnAnimationEnd() override { ++ends; }
    int ends = 0;
};

std::vector<MATRIX> Translations(size_t count)
{
    std::vector<MATRIX> keys(count);
    for (size_t i = 0; i < count; ++i)
        MatrixTranslation(&keys[i], float(i), 0, 0);
    return keys;
}

} // namespace

TEST(PartAnimation, EndsWrapsAndShortOrZeroLengthKeys)
{
    struct Case {
        const char* what;
        std::vector<float> durations;
        bool loop;
        std::vector<float> steps;
        int ends;
        bool finished;
    };
    const Case cases[] = {
        {"no keys end at once", {}, false, {0.1f}, 1, true},
        {"one key ends after its duration", {1}, false, {0.5f, 0.6f}, 1, true},
        {"one key not yet", {1}, false, {0.5f, 0.4f}, 0, false},
        {"two keys end after both", {1, 1}, false, {1.5f, 0.6f}, 1, true},
        {"two keys not yet", {1, 1}, false, {1.5f}, 0, false},
        {"two keys loop", {1, 1}, true, {2.5f}, 1, false},
        {"four keys end at the key before the last", {1, 1, 1, 1}, false, {1.5f, 0.6f}, 1, true},
        {"four keys not yet", {1, 1, 1, 1}, false, {1.9f}, 0, false},
        {"zero durations loop once per pass", {0, 0, 0, 0}, true, {0.1f, 0.1f, 0.1f}, 3, false},
        {"a zero first key passes at once", {0, 1, 1}, false, {0.01f}, 1, true},
        {"a negative key counts as zero", {-5, 1, 1}, false, {0.01f}, 1, true},
        {"nothing happens at time zero", {0, 1, 1}, false, {0.0f}, 0, false},
        {"an ended animation stays ended", {1, 1, 1}, false, {1.5f, 5, 5}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndCounter part;
        CPPartAnimation animation;
        animation.SetKeys(Translations(c.durations.size()), c.durations);
        animation.SetLoop(c.loop);
        animation.SetTarget(&part);
        for (float dt : c.steps) {
            animation.Advance(dt);
            EXPECT_LT(animation.GetKeyIndex(), std::max<int32_t>(int32_t(c.durations.size()), 1));
        }
        EXPECT_EQ(part.ends, c.ends);
        EXPECT_EQ(animation.IsFinished(), c.finished);
    }
}

TEST(PartAnimation, TheBlendedKeyBecomesThePartsLocalTransform)
{
    EndCounter part;
    MATRIX turned, moved;
    MatrixRotationZ(&turned, float(M_PI / 2));
    MatrixTranslation(&moved, 2, 0, 0);
    MATRIX end = turned * moved;
    MATRIX start;
    MatrixIdentity(&start);
    CPPartAnimation animation;
    animation.SetKeys({start, end, end}, {1, 1, 1});
    animation.SetTarget(&part);

    // Half way: half the way along, and an eighth of a turn.
    animation.Advance(0.5f);
    EXPECT_NEAR(part.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(part.GetOrientation().z, std::sin(float(M_PI / 8)), 1e-4f);
    EXPECT_NEAR(part.GetOrientation().w, std::cos(float(M_PI / 8)), 1e-4f);
    EXPECT_NEAR(part.GetWorldMatrix()._41, 1.0f, 1e-5f) << "the part's transform is brought up to date";

    // At the key before the last it ends exactly on that key.
    animation.Advance(0.6f);
    EXPECT_TRUE(animation.IsFinished());
    EXPECT_EQ(part.ends, 1);
    EXPECT_NEAR(part.GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(part.GetOrientation().z, std::sin(float(M_PI / 4)), 1e-4f);
    VECTOR3 tip(1, 0, 0);
    Vec3TransformCoord(&tip, &tip, &part.GetWorldMatrix());
    EXPECT_NEAR(tip.x, 2.0f, 1e-4f);
    EXPECT_NEAR(tip.y, 1.0f, 1e-4f);

    // A copy keeps the keys and the loop flag but not the target.
    animation.SetLoop(true);
    std::unique_ptr<IPPartAnimation> copy(animation.CloneAnimation());
    auto* keyed = dynamic_cast<CPPartAnimation*>(copy.get());
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->GetKeyMatrices().size(), 3u);
    EXPECT_TRUE(keyed->IsLooping());
    EXPECT_EQ(keyed->GetTarget(), nullptr);
}
