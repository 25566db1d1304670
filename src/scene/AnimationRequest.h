#pragma once
// What StartAnimation is asked to play. The script functions default the
// speed to 1, the first integer to 0 and the second to -1; the node that
// plays it gives the integers their meaning (loop limit and report frame of
// a vertex-frame animation).
#include <cstdint>
#include <string>

#include "core/SmartPtr.h"
#include "script/LuaScript.h"

struct AnimationRequest {
    std::string name;
    float speed = 1.0f;
    int32_t first = 0;
    // The script that receives the animation's events; may be null.
    CPSmartPtr<CPLuaScript> target;
    int32_t second = -1;
    // Seconds added to the total time to give the start time.
    float startOffset = 0.0f;
};
