// The lightning strike: its beam grows at its speed and is over after 20
// units, strikes the first participant its tip meets with a spark shot, is
// drawn as a quad from its start to its tip, and advances once a frame.
#include "ShotFixture.h"

using namespace shot_test;

namespace
{

// The entries the scripts' StartLighting gives, with the speed as asked.
std::vector<std::string> StrikeParams(const std::string& speed)
{
    return {"enemy", speed, "1.5", "1.5", "razlom.dds", "light_nofog.fx", "103", "sparks", "morvik.wav,3d"};
}

} // namespace

TEST_F(ShotTest, ALightningReadsItsNineEntriesAndHasNoSound)
{
    CPLightning lightning("strike");
    lightning.SetParams(StrikeParams("10"));
    EXPECT_EQ(lightning.GetSpeed(), 10.0f);
    EXPECT_EQ(lightning.GetHalfWidth(), 1.5f);
    EXPECT_EQ(lightning.GetTextureName(), "razlom.dds");
    EXPECT_EQ(lightning.GetEffectName(), "light_nofog.fx");
    EXPECT_EQ(lightning.GetPassKey(), 103);
    EXPECT_EQ(lightning.GetHitShotName(), "sparks");
    EXPECT_EQ(lightning.GetSound(), nullptr);
    EXPECT_EQ(lightning.GetSoundSpec(), "");
    ASSERT_NE(lightning.GetBeam(), nullptr);
    EXPECT_EQ(lightning.GetRenderObject(), lightning.GetBeam());
    EXPECT_EQ(lightning.GetBeam()->GetIndices(), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(lightning.Clone(), nullptr) << "a lightning is never fired from a pool";
}

TEST_F(ShotTest, ALightningOfSpeed10IsOverAfterTwoSecondsWithoutAHit)
{
    CPLightning lightning("strike");
    lightning.SetParams(StrikeParams("10"));
    lightning.Launch(VECTOR3(0, 0, 5), VECTOR3(0, 2, 0), 10.0f, nullptr);
    CPSmartPtr<CPGameObject> hit;
    g_DeltaTime = 0.1f;
    for (int frame = 1; frame <= 20; ++frame) {
        ++g_FrameCount;
        ASSERT_EQ(lightning.Strike(hit), 1) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(lightning.GetTip().y, 20.0f) << "the direction is taken at unit length";
    // The beam runs from the start to the tip, half a width either side,
    // turned to the eye (above the start without a camera).
    const auto& beam = lightning.GetBeamVertices();
    const VECTOR3 corners[4] = {{1.5f, 0, 5}, {1.5f, 20, 5}, {-1.5f, 20, 5}, {-1.5f, 0, 5}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(beam[size_t(i)].x, corners[i].x, 1e-4f) << i;
        EXPECT_NEAR(beam[size_t(i)].y, corners[i].y, 1e-4f) << i;
        EXPECT_NEAR(beam[size_t(i)].z, corners[i].z, 1e-4f) << i;
    }
    EXPECT_EQ(beam[1].u0, 1.0f);
    EXPECT_EQ(beam[2].u0, 1.0f);
    EXPECT_EQ(beam[0].u0, 0.0f);
    EXPECT_NEAR(lightning.GetBeam()->GetSourceVertices().at(2).y, 20.0f, 1e-4f);

    ++g_FrameCount;
    EXPECT_EQ(lightning.Strike(hit), -1);
    EXPECT_EQ(hit.Get(), nullptr);
    ++g_FrameCount;
    EXPECT_EQ(lightning.Strike(hit), -1) << "over stays over";
}

TEST_F(ShotTest, ALightningStrikesTheParticipantItsTipMeets)
{
    CPLevel* level = LoadShotLevel();
    AddProbe("sparks");
    IPParticipant* opponent = level->GetParticipants().at(0);
    auto* lightning = new CPLightning("strike");
    lightning->SetParams(StrikeParams("10"));
    lightning->Launch(VECTOR3(0, 20, 0.5f), VECTOR3(0, 1, 0), 10.0f, nullptr);
    shots->AddLiveShot(lightning);
    const int32_t serial = lightning->GetSerial();

    CPSmartPtr<CPGameObject> hit;
    g_DeltaTime = 0.5f; // 5 units a frame: the tip reaches y 29 in the second
    ++g_FrameCount;
    EXPECT_EQ(lightning->Strike(hit), 1);
    ++g_FrameCount;
    EXPECT_EQ(lightning->Strike(hit), 0);
    EXPECT_EQ(hit.Get(), opponent);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].position, VECTOR3(0, 25, 0.5f)) << "from the tip before the strike";
    EXPECT_EQ(fired[0].direction, VECTOR3(0, -1, 0)) << "the face it crossed";

    // The manager's step in the same frame gets the same answer and lets it go.
    shots->Step(nullptr);
    EXPECT_EQ(fired.size(), 1u) << "a strike advances once a frame";
    EXPECT_EQ(shots->GetLiveCount(), 0u);
    EXPECT_EQ(ObjectRegistry::Find(serial), nullptr);
}

TEST_F(ShotTest, ALiveLightningIsSteppedByTheManagerAndSubmittedWhileItGrows)
{
    auto* lightning = new CPLightning("strike");
    lightning->SetParams(StrikeParams("10"));
    lightning->Launch(VECTOR3(0, 0, 5), VECTOR3(1, 0, 0), 10.0f, nullptr);
    shots->AddLiveShot(lightning);
    shots->AddLiveShot(lightning);
    EXPECT_EQ(shots->GetLiveCount(), 1u) << "a shot joins the list once";
    Frame(1.0f);
    EXPECT_FLOAT_EQ(lightning->GetTip().x, 10.0f);
    // A script striking it in the same frame does not move it on.
    CPSmartPtr<CPGameObject> hit;
    EXPECT_EQ(lightning->Strike(hit), 1);
    EXPECT_FLOAT_EQ(lightning->GetTip().x, 10.0f);
    Frame(1.0f);
    EXPECT_EQ(shots->GetLiveCount(), 1u);
    Frame(1.0f);
    EXPECT_EQ(shots->GetLiveCount(), 0u);
}
