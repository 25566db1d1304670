#include "scriptapi/ShotScriptFunctions.h"

#include <cmath>

#include "render/Render.h"
#include "scriptapi/RaceScriptHelpers.h"

namespace
{
constexpr GfxColor kDebugLineColour = 0xffff0000u;
constexpr int kLastTuningIndex = 18;

// DrawLine(x1, y1, z1, x2, y2, z2): a red line for this frame.
int DrawLine(lua_State* L)
{
    const VECTOR3 from = ArgVector(L, 1), to = ArgVector(L, 4);
    if (CPRender* render = GetRender(); render && IsFinitePoint(from) && IsFinitePoint(to))
        render->AddDebugLine(from, to, kDebugLineColour);
    return 0;
}

// SetCarParams(participant, throttle, steering): the participant's controls.
int SetCarParams(lua_State* L)
{
    CPPlayer* participant = ArgObject<CPPlayer>(L, 1);
    const float throttle = ArgFloat(L, 2), steering = ArgFloat(L, 3);
    if (participant)
        participant->SetControls(throttle, steering);
    return 0;
}

// PlayerShot(): the player fires in this frame's update.
int PlayerShot(lua_State*)
{
    if (CPLevel* level = GetLevel())
        level->SetPlayerFires(true);
    return 0;
}

// Pup(), Pdown(): the field tuned moves up or down the table.
template <int kStep> int MoveTuningIndex(lua_State*)
{
    if (CPRender* render = GetRender())
        render->SetTuningIndex(render->GetTuningIndex() + kStep);
    return 0;
}

// The car field of a tuning index and the step it is tuned by.
struct TuningField
{
    float CarParams::*field;
    float step;
};

constexpr TuningField kTuningFields[kLastTuningIndex + 1] = {
    {&CarParams::rayInset, 0.01f},      {&CarParams::rayHeight, 0.01f},      {&CarParams::rayLength, 0.01f},
    {&CarParams::wheelRadius, 0.01f},   {&CarParams::frontMinRadius, 0.01f}, {&CarParams::backMinRadius, 0.01f},
    {&CarParams::springFront, 1.0f},    {&CarParams::springRear, 1.0f},      {&CarParams::damping, 10.0f},
    {&CarParams::maxFrontSpeed, 1.0f},  {&CarParams::maxRearSpeed, 1.0f},    {&CarParams::frictionFront, 1.0f},
    {&CarParams::frictionBack, 1.0f},   {&CarParams::slide, 0.05f},          {&CarParams::accelFront, 1.0f},
    {&CarParams::accelBack, 1.0f},      {&CarParams::brake, 0.1f},           {&CarParams::inertionYaw, 0.05f},
    {&CarParams::inertionPitch, 0.05f},
};

// Pleft(), Pright(): the tuned field of the followed car less or more one step.
template <int kDirection> int TuneCar(lua_State*)
{
    const CPRender* render = GetRender();
    CPCar* car = CarOf(LevelTarget(GetLevel()));
    const int index = render ? render->GetTuningIndex() : -1;
    if (!car || index < 0 || index > kLastTuningIndex)
        return 0;
    const TuningField& tuning = kTuningFields[index];
    car->GetParams().*tuning.field += float(kDirection) * tuning.step;
    return 0;
}

constexpr GameScriptFunction kShotFunctions[] = {
    {"SetCarParams", SetCarParams},
    {"DrawLine", DrawLine},
    {"Pup", MoveTuningIndex<-1>},
    {"Pdown", MoveTuningIndex<1>},
    {"Pleft", TuneCar<-1>},
    {"Pright", TuneCar<1>},
    {"PlayerShot", PlayerShot},
};
}

std::span<const GameScriptFunction> GetShotScriptFunctions() { return kShotFunctions; }
