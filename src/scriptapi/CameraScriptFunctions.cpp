#include "scriptapi/CameraScriptFunctions.h"

#include <cmath>
#include <memory>

#include "core/Random.h"
#include "race/Camera.h"
#include "render/Camera.h"
#include "render/Render.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
// The render pass the default camera serves, and its lens.
constexpr int kDefaultCameraPass = 19;
constexpr float kDefaultFieldOfView = 1.2217305f; // 70 degrees
constexpr float kDefaultNear = 1.0f;
constexpr float kDefaultFar = 1000.0f;
// The demonstration view's pitch: low over the car one time in four, else
// from straight above.
constexpr float kLowPitch = -0.2617994f;
constexpr float kTopPitch = -1.5707964f;
constexpr int32_t kCameraSets = 3;

// The chase camera of the level, or null.
CPCamera* LevelCamera(const CPLevel* level) { return level ? level->GetCamera() : nullptr; }

// The default camera the renderer was last given. The render queue only
// counts its references, so the camera lives here until the next one
// replaces it (the pass lets go of the old one first).
std::unique_ptr<CPPerspectiveCamera>& DefaultCamera()
{
    static std::unique_ptr<CPPerspectiveCamera> camera;
    return camera;
}

// SetDefaultCamera()
int SetDefaultCamera(lua_State*)
{
    CPRender* render = GetRender();
    if (!render)
        return 0;
    auto camera = std::make_unique<CPPerspectiveCamera>();
    camera->SetFieldOfView(kDefaultFieldOfView);
    camera->SetNearPlane(kDefaultNear);
    camera->SetFarPlane(kDefaultFar);
    camera->SetLookAt(VECTOR3(0, 0, 0), VECTOR3(1, 0, 0), VECTOR3(0, 0, 1));
    camera->BuildFrustum();
    render->SetPassCamera(kDefaultCameraPass, camera.get());
    DefaultCamera() = std::move(camera);
    return 0;
}

// SetCameraPos(x, y, z): the point the camera chases; the race replaces it
// every frame in camera sets 0 and 1.
int SetCameraPos(lua_State* L)
{
    const VECTOR3 point = ArgVector(L, 1);
    if (CPCamera* camera = LevelCamera(GetLevel()); camera && IsFinitePoint(point))
        camera->SetTargetPoint(point);
    return 0;
}

// SetCameraZAngle(angle): lasts until the next chase update recomputes it.
int SetCameraZAngle(lua_State* L)
{
    const float angle = ArgFloat(L, 1);
    if (CPCamera* camera = LevelCamera(GetLevel()); camera && std::isfinite(angle))
        camera->SetYaw(angle);
    return 0;
}

// SetCamera(rolling): the demonstration view 1 (low, far orbit) or the
// chase view 0, with a new side, the player's heading and a new pitch; the
// next update rewrites yaw and pitch.
int SetCamera(lua_State* L)
{
    const int32_t view = ArgFlag(L, 1) ? 1 : 0;
    CPLevel* level = GetLevel();
    if (!level || level->GetRollingView() == view)
        return 0;
    level->SetRollingView(view);
    level->SetRealTimeAccumulator(0.0f);
    level->SetSideSign(Rand() % 2 ? 1.0f : -1.0f);
    if (CPCamera* camera = level->GetCamera()) {
        const IPParticipant* player = level->GetPlayer();
        camera->SetYaw(player ? HeadingOf(*player) : level->GetTargetHeading());
        camera->SetBasePitch(Rand() % 4 == 0 ? kLowPitch : kTopPitch);
    }
    return 0;
}

// SetMotionBlur(amount): 0 switches the blur off.
int SetMotionBlur(lua_State* L)
{
    const float amount = ArgFloat(L, 1);
    CPRender* render = GetRender();
    if (render && std::isfinite(amount))
        render->SetMotionBlur(amount != 0.0f ? 1 : 0, amount);
    return 0;
}

// SetFOV(degrees): eased toward, or taken at once by a camera still at 0.
int SetFOV(lua_State* L)
{
    const float degrees = ArgFloat(L, 1);
    if (CPCamera* camera = LevelCamera(GetLevel()); camera && std::isfinite(degrees))
        camera->SetFOV(degrees);
    return 0;
}

// GetCameraPositions() -> eye x, y, z, look-at x, y, z: the look-at is the
// fixed view's while it is on, else the chased point.
int GetCameraPositions(lua_State* L)
{
    const CPCamera* camera = LevelCamera(GetLevel());
    if (!camera)
        return 0;
    PushVector(L, camera->GetEyePosition());
    PushVector(L, camera->IsFixedViewOn() ? camera->GetFixedLookAt() : camera->GetTargetPoint());
    return 6;
}

// GetCameraZAngle() -> yaw
int GetCameraZAngle(lua_State* L)
{
    const CPCamera* camera = LevelCamera(GetLevel());
    if (!camera)
        return 0;
    PushNumber(L, camera->GetYaw());
    return 1;
}

// ChangeGameCamera() -> the next camera set, -1 without a level.
int ChangeGameCamera(lua_State* L)
{
    CPLevel* level = GetLevel();
    if (!level) {
        PushNumber(L, -1);
        return 1;
    }
    // A set number outside 0..2 (which only changes the number) moves on to a real set.
    int32_t set = level->GetCameraSet() % kCameraSets;
    if (set < 0)
        set += kCameraSets;
    const int32_t next = (set + 1) % kCameraSets;
    level->SetCameraView(next);
    PushNumber(L, next);
    return 1;
}

// SetCameraPlayer(far): camera set 1 for true, 0 for false.
int SetCameraPlayer(lua_State* L)
{
    const bool far = ArgFlag(L, 1);
    if (CPLevel* level = GetLevel())
        level->SetCameraView(far ? 1 : 0);
    return 0;
}

// GetCameraPlayer() -> the camera set
int GetCameraPlayer(lua_State* L)
{
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushNumber(L, level->GetCameraSet());
    return 1;
}

// GetFov1(), GetFov2() -> "fov" of the player car's "camera" or "camera2".
template <int kSet> int GetSetFieldOfView(lua_State* L)
{
    const CPLevel* level = GetLevel();
    if (!level)
        return 0;
    PushNumber(L, level->GetCameraSetValues(kSet).fieldOfView);
    return 1;
}

constexpr GameScriptFunction kCameraFunctions[] = {
    {"ChangeGameCamera", ChangeGameCamera},
    {"SetFOV", SetFOV},
    {"SetMotionBlur", SetMotionBlur},
    {"SetCamera", SetCamera},
    {"SetDefaultCamera", SetDefaultCamera},
    {"SetCameraPos", SetCameraPos},
    {"SetCameraZAngle", SetCameraZAngle},
    {"GetCameraPositions", GetCameraPositions},
    {"GetCameraZAngle", GetCameraZAngle},
    {"SetCameraPlayer", SetCameraPlayer},
    {"GetCameraPlayer", GetCameraPlayer},
    {"GetFov1", GetSetFieldOfView<0>},
    {"GetFov2", GetSetFieldOfView<1>},
};
}

std::span<const GameScriptFunction> GetCameraScriptFunctions() { return kCameraFunctions; }
