// Perspective cameras: lazy rebuilding, frustum planes and box tests.
#include <gtest/gtest.h>

#include <random>

#include "core/Settings.h"
#include "render/Camera.h"

namespace
{
struct ScreenSize {
    int width = screenWidth, height = screenHeight;
    ScreenSize(int w, int h)
    {
        screenWidth = w;
        screenHeight = h;
    }
    ~ScreenSize()
    {
        screenWidth = width;
        screenHeight = height;
    }
};

// At the origin looking along +y, z up, 90 degrees, near 2, far 512.
void Place(CPPerspectiveCamera& camera)
{
    camera.SetLookAt(VECTOR3(0, 0, 0), VECTOR3(0, 10, 0), VECTOR3(0, 0, 1));
    camera.SetFieldOfView(ToRadian(90.0f));
    camera.SetNearPlane(2.0f);
    camera.SetFarPlane(512.0f);
    camera.BuildFrustum();
}
}

TEST(Camera, BoxesAgainstTheFrustum)
{
    ScreenSize size(640, 480);
    CPPerspectiveCamera camera;
    Place(camera);
    struct Case {
        const char* name;
        VECTOR3 min, max;
        bool inside;
    } cases[] = {
        {"in front, inside", {-1, 10, -1}, {1, 12, 1}, true},
        {"behind the eye", {-1, -12, -1}, {1, -10, 1}, false},
        {"touching the near plane from the eye's side", {-1, 0, -1}, {1, 2, 1}, false},
        {"crossing the near plane", {-1, 1, -1}, {1, 3, 1}, true},
        {"beyond the far plane", {-1, 600, -1}, {1, 700, 1}, false},
        {"far to the left", {-200, 10, -1}, {-100, 12, 1}, false},
        {"far above", {-1, 10, 100}, {1, 12, 200}, false},
        {"huge, around the camera", {-1e4f, -1e4f, -1e4f}, {1e4f, 1e4f, 1e4f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsBoxInFrustum(&camera, c.min, c.max), c.inside);
    }
}

// The test asks one corner a plane; asking all eight must answer the same,
// bit for bit, for any view and any box (inverted and flat ones too), since
// what is drawn and what a level walk visits follow from it.
TEST(Camera, TheBoxTestAnswersAsEveryCornerWould)
{
    ScreenSize size(800, 600);
    auto everyCorner = [](const CPPerspectiveCamera& camera, const VECTOR3& min, const VECTOR3& max) {
        for (int p = 0; p < CPPerspectiveCamera::PlaneCount; ++p) {
            const PLANE& plane = camera.GetPlane(p);
            bool anyInside = false;
            for (int i = 0; i < 8 && !anyInside; ++i) {
                const VECTOR3 corner(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
                anyInside = PlaneDotCoord(&plane, &corner) > 0.0f;
            }
            if (!anyInside)
                return false;
        }
        return true;
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-300.0f, 300.0f), extent(-5.0f, 60.0f);
    int inside = 0, outside = 0;
    for (int view = 0; view < 40; ++view) {
        CPPerspectiveCamera camera;
        const VECTOR3 eye(place(random), place(random), place(random) * 0.1f);
        camera.SetLookAt(eye, eye + VECTOR3(place(random), place(random), place(random) * 0.2f), VECTOR3(0, 0, 1));
        camera.SetFieldOfView(ToRadian(60.0f + float(view)));
        camera.SetNearPlane(1.0f);
        camera.SetFarPlane(400.0f);
        camera.BuildFrustum();
        for (int box = 0; box < 500; ++box) {
            const VECTOR3 min(place(random), place(random), place(random) * 0.1f);
            const VECTOR3 max = min + VECTOR3(extent(random), extent(random), box % 7 == 0 ? 0.0f : extent(random));
            const bool expected = everyCorner(camera, min, max);
            ASSERT_EQ(IsBoxInFrustum(&camera, min, max), expected) << "view " << view << ", box " << box;
            (expected ? inside : outside)++;
        }
    }
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 500);
}

TEST(Camera, EveryPlaneFacesTheInside)
{
    ScreenSize size(640, 480);
    CPPerspectiveCamera camera;
    Place(camera);
    const VECTOR3 middle(0.0f, 257.0f, 0.0f);
    for (int p = 0; p < CPPerspectiveCamera::PlaneCount; ++p)
        EXPECT_GT(PlaneDotCoord(&camera.GetPlane(p), &middle), 0.0f) << "plane " << p;
}

TEST(Camera, ChangingOnlyTheFarPlaneRebuildsBothProjections)
{
    CPPerspectiveCamera camera;
    {
        ScreenSize size(640, 480);
        Place(camera);
    }
    ScreenSize wider(960, 480);  // read only when the projection is rebuilt
    camera.SetFarPlane(100.0f);
    camera.BuildFrustum();
    const float near = 2.0f;
    // cot(45 degrees) / aspect 2
    EXPECT_NEAR(camera.GetProjection()._11, 0.5f, 1e-5f);
    EXPECT_NEAR(camera.GetSkyProjection()._11, 0.5f, 1e-5f);
    EXPECT_NEAR(camera.GetProjection()._33, 100.0f / (100.0f - near), 1e-5f);
    EXPECT_NEAR(camera.GetSkyProjection()._33, 1000.0f / (1000.0f - near), 1e-5f);
    // The combined matrix follows.
    const MATRIX expected = camera.GetView() * camera.GetProjection();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(camera.GetViewProjection().m[r][c], expected.m[r][c], 1e-5f);
}

TEST(Camera, NothingMarkedLeavesTheCameraAsItWas)
{
    CPPerspectiveCamera camera;
    {
        ScreenSize size(640, 480);
        Place(camera);
    }
    const PLANE left = camera.GetPlane(CPPerspectiveCamera::Left);
    const MATRIX projection = camera.GetProjection();
    ScreenSize other(1280, 480);
    camera.BuildFrustum();
    EXPECT_EQ(camera.GetPlane(CPPerspectiveCamera::Left), left);
    EXPECT_EQ(camera.GetProjection(), projection);
    EXPECT_FALSE(camera.IsViewDirty());
    EXPECT_FALSE(camera.IsProjectionDirty());
}

TEST(Camera, TheSkyViewHasNoTranslation)
{
    ScreenSize size(640, 480);
    CPPerspectiveCamera camera;
    camera.SetLookAt(VECTOR3(100, 50, 20), VECTOR3(100, 60, 20), VECTOR3(0, 0, 1));
    camera.BuildFrustum();
    const MATRIX& sky = camera.GetSkyView();
    EXPECT_FLOAT_EQ(sky._41, 0.0f);
    EXPECT_FLOAT_EQ(sky._42, 0.0f);
    EXPECT_FLOAT_EQ(sky._43, 0.0f);
    // Same orientation as the view.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sky.m[r][c], camera.GetView().m[r][c], 1e-6f);
    const MATRIX product = camera.GetView() * camera.GetInverseView();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f);
}

TEST(Camera, TheCurrentCameraIsHeldUntilCleared)
{
    auto* camera = new CPPerspectiveCamera();
    SetCurrentCamera(camera);
    EXPECT_EQ(GetCurrentCamera(), camera);
    SetCurrentCamera(nullptr);
    EXPECT_EQ(GetCurrentCamera(), nullptr);
    delete camera;
}
