// The chase camera on its own: where the eye sits for every heading and
// speed, how field of view, distance and yaw ease, the fixed view, the end
// turn and the pause orbit, the 3D listener it places, and what zero
// divisors and values that are not finite do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "RaceParticipantDouble.h"
#include "core/GlobalTimer.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "race/Camera.h"
#include "render/Camera.h"
#include "scene/LogCapture.h"
#include "sound/Audio.h"

using namespace race_test;

namespace
{
constexpr float kPi = 3.1415927f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void ExpectNear(const VECTOR3& actual, const VECTOR3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class ChaseCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedDelta = g_DeltaTime;
        m_savedScale = g_TimeScale;
        m_savedDifficulty = cam_speed;
        Reset();
    }
    void TearDown() override
    {
        camera.reset();
        g_DeltaTime = m_savedDelta;
        g_TimeScale = m_savedScale;
        cam_speed = m_savedDifficulty;
    }

    // A new camera on a car at rest heading along +x, 60 frames a second.
    void Reset()
    {
        g_DeltaTime = 1.0f / 60.0f;
        g_TimeScale = 1.0f;
        cam_speed = 0;
        feed = ChaseFeed();
        feed.distance = 7.0f;
        feed.height = 2.0f;
        feed.viewAngle = 0.35f;
        feed.angleDivisor = 400.0f;
        feed.distanceDivisor = 20.0f;
        feed.fixedDistance = 1.0f;
        feed.fixedHeight = 1.2f;
        camera = std::make_unique<CPCamera>();
        camera->SetDistance(feed.distance);
        car.velocity = VECTOR3();
        car.Place(VECTOR3(10.0f, 20.0f, 0.0f), 0.0f);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            camera->Feed(car, feed);
            camera->Aim(feed);
            camera->Update();
        }
    }

    // Where the eye settles at rest: the target point 2 above the car, then
    // q units back along the heading at the set's elevation, lowered by sink.
    VECTOR3 SettledEye(float heading, float q, float sink) const
    {
        const float e = feed.viewAngle;
        const VECTOR3 back(-std::cos(e) * std::cos(heading), -std::cos(e) * std::sin(heading), std::sin(e));
        return car.GetPosition() + VECTOR3(0.0f, 0.0f, feed.height) + back * q + VECTOR3(0.0f, 0.0f, -sink);
    }

    std::unique_ptr<CPCamera> camera;
    RaceParticipantDouble car;
    ChaseFeed feed;

private:
    float m_savedDelta = 0.0f;
    float m_savedScale = 1.0f;
    int m_savedDifficulty = 0;
};

TEST_F(ChaseCameraTest, TheEyeSitsBehindTheCarForEveryHeadingAndSpeed)
{
    // The speed pulls the camera in by speed / distance_div, never closer
    // than half the distance; what is missing then lowers the eye.
    struct Case
    {
        float heading, speed, q, sink;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 7.0f, 0.0f},       {kPi / 2, 0.0f, 7.0f, 0.0f}, {kPi, 0.0f, 7.0f, 0.0f},
        {3 * kPi / 2, 0.0f, 7.0f, 0.0f}, {0.0f, 60.0f, 4.0f, 0.0f},   {kPi, 200.0f, 3.5f, 6.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << c.heading << " speed " << c.speed);
        Reset();
        feed.angleDivisor = 1.0e9f; // no speed pitch: the elevation stays the set's
        car.Place(VECTOR3(10.0f, 20.0f, 0.0f), c.heading);
        car.velocity = VECTOR3(std::cos(c.heading), std::sin(c.heading), 0.0f) * c.speed;
        Frames(600);
        const VECTOR3 eye = camera->GetEyePosition();
        ExpectNear(eye, SettledEye(c.heading, c.q, c.sink), 1e-3f);
        const VECTOR3 heading(std::cos(c.heading), std::sin(c.heading), 0.0f);
        const VECTOR3 toEye = eye - car.GetPosition();
        EXPECT_LT(Vec3Dot(&toEye, &heading), -3.0f); // behind, not beside
        const VECTOR3 look = camera->GetMainView()->GetTarget() - eye;
        EXPECT_GT(Vec3Dot(&look, &heading), 0.5f); // looking where the car goes
        // The second view shares the pose.
        ExpectNear(camera->GetSecondView()->GetEye(), eye, 0.0f);
        if (c.heading == 0.0f) {
            EXPECT_LT(eye.x, car.GetPosition().x);
        }
    }
}

TEST_F(ChaseCameraTest, SpeedTipsTheCameraByAtMostFiveDegrees)
{
    struct Case
    {
        float speed, pitch;
    };
    // 5 x speed / angle_div, within 5 degrees (0.0872665 radians).
    const Case cases[] = {{0.0f, 0.0f}, {0.4f, 0.05f}, {30.0f, 0.0872665f}, {300.0f, 0.0872665f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Reset();
        feed.angleDivisor = 40.0f;
        feed.distanceDivisor = 1.0e9f;
        car.velocity = VECTOR3(c.speed, 0.0f, 0.0f);
        Frames(600);
        EXPECT_NEAR(camera->GetPitchOffset(), -c.pitch, 1e-5f);
        // The eye lowers by the pitch and stays behind the car.
        const VECTOR3 toEye = camera->GetEyePosition() - camera->GetTargetPoint();
        EXPECT_NEAR(std::atan2(toEye.z, -toEye.x), feed.viewAngle - c.pitch, 1e-4f);
        EXPECT_LT(camera->GetEyePosition().x, car.GetPosition().x);
    }
}

TEST_F(ChaseCameraTest, FieldOfViewDistanceAndYawEaseAndConverge)
{
    // A camera whose field of view is 0 takes the first one at once.
    camera->SetFOV(60.0f);
    EXPECT_NEAR(camera->GetMainView()->GetFieldOfView(), 1.0471976f, 1e-6f);
    EXPECT_NEAR(camera->GetSecondView()->GetFieldOfView(), 1.0471976f, 1e-6f);
    camera = std::make_unique<CPCamera>();
    camera->SetDistance(7.0f);
    camera->SetFOV(50.0f);
    camera->SetFOV(60.0f);

    // 2 x (goal - value) x dt per frame, a long frame counting as 0.1 s.
    struct Step
    {
        float frame, fov, distance;
    };
    feed.distance = 10.0f;
    const Step steps[] = {{0.05f, 51.0f, 7.3f}, {0.5f, 52.8f, 7.84f}};
    for (const Step& step : steps) {
        g_DeltaTime = step.frame;
        Frames(1);
        EXPECT_NEAR(camera->GetFieldOfView(), step.fov, 1e-4f);
        EXPECT_NEAR(camera->GetDistance(), step.distance, 1e-4f);
    }
    g_DeltaTime = 1.0f / 60.0f;
    Frames(600);
    EXPECT_NEAR(camera->GetFieldOfView(), 60.0f, 1e-3f);
    EXPECT_NEAR(camera->GetMainView()->GetFieldOfView(), 60.0f * 0.017453292f, 1e-5f);
    EXPECT_NEAR(camera->GetDistance(), 10.0f, 1e-3f);

    // Yaw: from 6.2 to a goal of 0.1 the short way, through 2 pi and not
    // back round the circle.
    car.Place(car.GetPosition(), 6.2f);
    camera->SetSnapFlag();
    Frames(1);
    EXPECT_NEAR(camera->GetSmoothedYaw(), 6.2f, 1e-4f);
    car.Place(car.GetPosition(), 0.1f);
    Frames(1);
    const float start = 6.2f - 2 * kPi;
    EXPECT_NEAR(camera->GetSmoothedYaw(), start + (0.1f - start) * 4.0f / 60.0f, 1e-4f);
    for (int i = 0; i < 300; ++i) {
        Frames(1);
        ASSERT_GT(camera->GetSmoothedYaw(), start - 1e-4f);
        ASSERT_LT(camera->GetSmoothedYaw(), 0.1f + 1e-4f);
    }
    EXPECT_NEAR(camera->GetSmoothedYaw(), 0.1f, 1e-4f);
}

TEST_F(ChaseCameraTest, TheListenerFollowsTheCamera)
{
    CNAudio audio;
    car.velocity = VECTOR3(5.0f, 0.0f, 0.0f);
    const struct
    {
        VECTOR3 position;
        float heading;
    } places[] = {{VECTOR3(10.0f, 20.0f, 0.0f), 0.0f}, {VECTOR3(300.0f, -50.0f, 4.0f), kPi / 2}};
    for (const auto& place : places) {
        car.Place(place.position, place.heading);
        Frames(600);
        camera->Feed(car, feed);
        const Listener3DParameters& listener = audio.GetListenerParameters();
        const VECTOR3 eye = camera->GetEyePosition();
        ExpectNear(listener.position, eye, 0.0f);
        ExpectNear(listener.velocity, car.velocity, 0.0f);
        ExpectNear(listener.top, VECTOR3(0.0f, 0.0f, 1.0f), 0.0f);
        VECTOR3 front = car.GetPosition() - eye;
        front.z = 0.0f;
        Vec3Normalize(&front, &front);
        ExpectNear(listener.front, front, 1e-5f);
        const VECTOR3 toCar = car.GetPosition() - listener.position;
        EXPECT_LT(Vec3Length(&toCar), 10.0f);
    }
}

TEST_F(ChaseCameraTest, EndTurnAndPauseOrbitTurnTheEyeRoundTheCar)
{
    struct Case
    {
        bool raceEnded;
        bool paused;
        float expectedYaw; // the direction the eye looks along, from behind
    };
    const float track = 0.5f;
    const Case cases[] = {
        {true, false, track + 2.3561945f},
        {false, true, kPi / 2}, // heading 0 plus the real second and a half pi
        {false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ended " << c.raceEnded << " paused " << c.paused);
        Reset();
        feed.raceEnded = c.raceEnded;
        feed.trackDirection = track;
        feed.realTime = kPi / 2;
        g_TimeScale = c.paused ? 0.0f : 1.0f;
        camera->SetSnapFlag();
        Frames(1);
        EXPECT_NEAR(camera->GetYaw(), c.raceEnded ? c.expectedYaw : 0.0f, 1e-5f);
        ExpectNear(camera->GetEyePosition(), SettledEye(c.expectedYaw, 7.0f, 0.0f), 1e-3f);
    }
}

TEST_F(ChaseCameraTest, ACrashSwaysTheLookAtPointAlongTheRightAxisAsTheCrashAges)
{
    // Below the hardest difficulty: right x (3 - c) x dt x 0.5 x sin(30 c),
    // c the seconds since the crash; without a crash no sway.
    struct Case
    {
        bool crashed;
        float sinceCrash, sway;
    };
    const Case cases[] = {
        {true, 0.05f, 2.95f / 120.0f * std::sin(1.5f)},
        {true, 0.5f, 2.5f / 120.0f * std::sin(15.0f)},
        {true, 1.0f, 2.0f / 120.0f * std::sin(30.0f)},
        {true, 2.9f, 0.1f / 120.0f * std::sin(87.0f)},
        {false, 0.5f, 0.0f},
    };
    for (int difficulty : {0, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " crashed " << c.crashed << " after "
                                            << c.sinceCrash);
            Reset();
            cam_speed = difficulty;
            Frames(600);
            const VECTOR3 right = camera->GetRightVector();
            car.crashed = c.crashed;
            car.timeSinceCrash = c.sinceCrash;
            Frames(1);
            ExpectNear(camera->GetSwayOffset(), right * c.sway, 1e-6f);
            EXPECT_EQ(camera->GetSwayAmplitude(), 0.0f) << "the hard crash's sway stays off";
            // The sway moves the look-at point, not the eye's distance.
            EXPECT_NEAR(camera->GetTargetDistance(), feed.distance, 1e-6f);
        }
    }
}

TEST_F(ChaseCameraTest, AHardCrashDrawsTheCameraBackTurnsItAndSwaysWithTheSpeedsJumps)
{
    // Only a crash at the hardest difficulty (3) takes the camera half as
    // far again and turns it three eighths of a turn off the track.
    struct Case
    {
        int difficulty;
        bool crashed;
        float distance;
        bool turned;
    };
    const Case cases[] = {{3, true, 10.5f, true}, {3, false, 7.0f, false}, {2, true, 7.0f, false}, {4, true, 7.0f, false}};
    const float track = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " crashed " << c.crashed);
        Reset();
        cam_speed = c.difficulty;
        car.crashed = c.crashed;
        feed.trackDirection = track;
        Frames(1);
        EXPECT_NEAR(camera->GetTargetDistance(), c.distance, 1e-6f);
        EXPECT_NEAR(camera->GetYaw(), c.turned ? track + 2.3561945f : 0.0f, 1e-5f);
    }

    // The hard sway's amplitude: a change of speed faster than 3 a second
    // pulls it toward the speed by dt, a slower one lets it fade by dt, and
    // a speed at or below it ends it.
    Reset();
    cam_speed = 3;
    car.crashed = true;
    SeedRand(1);
    const struct
    {
        float speed, amplitude;
    } frames[] = {
        {30.0f, 0.5f},                                  // 30 a frame from rest
        {30.04f, 0.5f * 59.0f / 60.0f},                 // 2.4 a second: fades
        {30.1f, 0.4916667f + (30.1f - 0.4916667f) / 60.0f}, // 3.6 a second: pulled up
        {0.98f, 0.0f},                                  // down to it: ended
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.speed);
        car.velocity = VECTOR3(f.speed, 0.0f, 0.0f);
        Frames(1);
        EXPECT_NEAR(camera->GetSwayAmplitude(), f.amplitude, 1e-5f);
        // The first frame draws the goal from the amplitude 0.5 (the first
        // three random numbers from seed 1); being nearer than a step, the
        // second frame moves the look-at point 1.8 times the way to it.
        if (&f == &frames[1]) {
            const VECTOR3 goal(2.0f * 16838.0f / 32767.0f - 1.0f, 2.0f * 5758.0f / 32767.0f - 1.0f,
                               2.0f * 10113.0f / 32767.0f - 1.0f);
            ExpectNear(camera->GetSwayOffset(), goal * (0.5f * 0.001f * 1.8f), 1e-8f);
        }
    }
    // The look-at point wanders toward random goals within a thousandth of
    // the amplitude on each axis; stepping 1.8 times its way it overshoots,
    // but stays within a few goals' lengths.
    car.velocity = VECTOR3(30.0f, 0.0f, 0.0f);
    float furthest = 0.0f, loudest = 0.0f;
    for (int i = 0; i < 120; ++i) {
        car.velocity.x += i % 2 ? 0.2f : -0.1f;
        Frames(1);
        furthest = std::max(furthest, Vec3Length(&camera->GetSwayOffset()));
        loudest = std::max(loudest, camera->GetSwayAmplitude());
    }
    EXPECT_GT(loudest, 10.0f);
    EXPECT_GT(furthest, loudest * 0.001f);
    EXPECT_LT(furthest, 5.0f * loudest * 0.001f * std::sqrt(3.0f));
}

TEST_F(ChaseCameraTest, TheRollingViewsAimLowFromFarOrbitTheCarOrLookFromAhead)
{
    // View 1: the point two thirds of the height up, the distance grown by
    // the car's speed over it; in a hard crash both by half again. The yaw
    // orbits at 0.3 radians a real second on the side drawn.
    struct Case
    {
        int view;
        bool hardCrash;
        float pointHeight, distance;
    };
    const Case cases[] = {
        {1, false, 2.0f, 7.0f + 14.0f / 7.0f},
        {1, true, 2.0f, 10.5f + 14.0f / 10.5f},
        {0, false, 3.0f, 7.0f},
        {2, false, 3.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " hard crash " << c.hardCrash);
        Reset();
        feed.height = 3.0f;
        feed.rollingView = c.view;
        feed.sideSign = -1.0f;
        feed.realTime = 2.0f;
        cam_speed = c.hardCrash ? 3 : 0;
        car.crashed = c.hardCrash;
        car.carSpeed = 14.0f;
        car.Place(VECTOR3(10.0f, 20.0f, 1.0f), 0.5f);
        camera->Feed(car, feed);
        ExpectNear(camera->GetTargetPoint(), VECTOR3(10.0f, 20.0f, 1.0f + c.pointHeight), 1e-5f);
        EXPECT_NEAR(camera->GetTargetDistance(), c.distance, 1e-5f);
        camera->Aim(feed);
        if (c.view == 1)
            EXPECT_NEAR(camera->GetYaw(), -0.6f, 1e-6f);
        // Views 0 and 2 mark the car's heading, view 2 turned round to look from ahead.
        else
            EXPECT_NEAR(camera->GetYawMark(), c.view == 2 ? 0.5f + kPi : 0.5f, 1e-5f);
    }
}

TEST_F(ChaseCameraTest, SetTwoIsTheFixedViewAheadOfTheCar)
{
    car.Place(VECTOR3(10.0f, 20.0f, 1.0f), kPi / 2);
    feed.cameraSet = 2;
    camera->SetFixedViewOn(true);
    Frames(1);
    ExpectNear(camera->GetEyePosition(), VECTOR3(10.0f, 21.0f, 2.2f), 1e-5f);
    ExpectNear(camera->GetMainView()->GetTarget(), VECTOR3(10.0f, 22.0f, 2.2f), 1e-5f);
    ExpectNear(camera->GetMainView()->GetUp(), VECTOR3(0.0f, 0.0f, 1.0f), 1e-5f);
}

TEST_F(ChaseCameraTest, AZeroDivisorTurnsItsTermOffWithOneLogLine)
{
    struct Case
    {
        float angleDivisor, distanceDivisor;
        size_t reports;
    };
    const Case cases[] = {{0.0f, 20.0f, 1}, {400.0f, 0.0f, 1}, {0.0f, 0.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle_div " << c.angleDivisor << " distance_div " << c.distanceDivisor);
        Reset();
        scene_test::LogCapture log;
        CNAudio audio;
        feed.angleDivisor = c.angleDivisor;
        feed.distanceDivisor = c.distanceDivisor;
        car.velocity = VECTOR3(30.0f, 0.0f, 0.0f);
        Frames(600);
        EXPECT_EQ(log.Count("is 0"), c.reports);
        const VECTOR3 eye = camera->GetEyePosition();
        ASSERT_TRUE(Finite(eye));
        EXPECT_TRUE(Finite(audio.GetListenerParameters().position));
        EXPECT_LT(eye.x, car.GetPosition().x);
        // Without a distance divisor the speed no longer pulls the camera in.
        if (c.distanceDivisor == 0.0f) {
            const VECTOR3 fromTarget = eye - camera->GetTargetPoint();
            EXPECT_NEAR(Vec3Length(&fromTarget), 7.0f, 1e-3f);
        }
    }
}

TEST_F(ChaseCameraTest, ValuesThatAreNotFiniteKeepTheLastGoodPose)
{
    struct Case
    {
        const char* what;
        void (*spoil)(ChaseFeed&);
    };
    const Case cases[] = {
        {"distance", [](ChaseFeed& f) { f.distance = kNaN; }},
        {"height", [](ChaseFeed& f) { f.height = kInf; }},
        {"angle", [](ChaseFeed& f) { f.viewAngle = kNaN; }},
        {"angle_div", [](ChaseFeed& f) { f.angleDivisor = kNaN; }},
        {"camera3", [](ChaseFeed& f) { f.fixedDistance = kNaN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        scene_test::LogCapture log;
        const bool fixed = std::string(c.what) == "camera3";
        if (fixed) {
            feed.cameraSet = 2;
            camera->SetFixedViewOn(true);
        }
        car.velocity = VECTOR3(10.0f, 0.0f, 0.0f);
        Frames(120);
        const VECTOR3 eye = camera->GetEyePosition();
        const VECTOR3 target = camera->GetMainView()->GetTarget();
        const VECTOR3 up = camera->GetMainView()->GetUp();
        const ChaseFeed good = feed;
        c.spoil(feed);
        Frames(30);
        ExpectNear(camera->GetEyePosition(), eye, 0.0f);
        ExpectNear(camera->GetMainView()->GetTarget(), target, 0.0f);
        ExpectNear(camera->GetMainView()->GetUp(), up, 0.0f);
        EXPECT_EQ(log.Count("not finite"), 1u);
        EXPECT_EQ(camera->IsFixedViewOn(), fixed);

        // Good values again: the camera follows the car on.
        feed = good;
        car.Place(car.GetPosition() + VECTOR3(10.0f, 0.0f, 0.0f), 0.0f);
        Frames(600);
        const VECTOR3 moved = camera->GetEyePosition();
        ASSERT_TRUE(Finite(moved));
        EXPECT_NEAR(moved.x, eye.x + 10.0f, 0.1f);
    }
}

} // namespace
