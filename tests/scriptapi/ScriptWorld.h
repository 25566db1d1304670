#pragma once
// What the script function tests and the script argument fuzzer share: the
// program's singletons, headless (the renderer exists but is never started,
// the global timer reads a clock that moves only when told), and the names
// of the functions allowed to raise errors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "input/Input.h"
#include "render/Render.h"
#include "script/ScriptManager.h"

#include "../ManualClock.h"

// The functions that read a required string and so may end the calling
// script; no other game function raises an error.
inline const std::vector<std::string>& RequiredStringFunctions()
{
    static const std::vector<std::string> names = {
        "GoURLlink",        "GoURL",     "IsFileExists",     "GetTextureSize", "Shot",
        "GetEnemyData",     "StopSpecialSound", "PlaySpecialSound3D", "IsSpecialSoundPlaying",
        "PlaySpecialSound", "FindObject", "SetCurrentWeapon", "SetCursor",      "PlayVideo1",
    };
    return names;
}

inline bool IsRequiredStringFunction(const std::string& name)
{
    for (const std::string& required : RequiredStringFunctions())
        if (required == name)
            return true;
    return false;
}

// The name the clock first had here; tests written against it keep working.
using ManualTimeSource = ManualClock;

// The program's singletons that the built groups act on, made in the
// program's order and destroyed in reverse; the timer is in the kernel at
// priority 10 as in the program. A group whose functions act on another
// singleton adds it here, with its library to the script API's in CMake.
struct ScriptWorld
{
    ScriptWorld()
    {
        CPSettings::RestoreDefaults();
        g_TimeScale = 1.0f;
        g_DeltaTime = 0.0f;
        settings = std::make_unique<CPSettings>();
        kernel = std::make_unique<CPKernel>();
        kernel->SetInactiveWait(0);
        scripts = std::make_unique<CPScriptManager>();
        render = std::make_unique<CPRender>();
        timer = std::make_unique<CPGlobalTimer>(&clock);
        timer->SetPriority(10);
        kernel->AddTask(CPSmartPtr<IPTask>(timer.get()));
        input = std::make_unique<CNInput>();
    }
    ~ScriptWorld()
    {
        input.reset();
        scripts.reset();
        timer.reset();
        render.reset();
        kernel.reset();
        settings.reset();
        CPSettings::RestoreDefaults();
        g_TimeScale = 1.0f;
        g_DeltaTime = 0.0f;
    }

    ManualClock clock;
    std::unique_ptr<CPSettings> settings;
    std::unique_ptr<CPKernel> kernel;
    std::unique_ptr<CPScriptManager> scripts;
    std::unique_ptr<CPRender> render;
    std::unique_ptr<CPGlobalTimer> timer;
    std::unique_ptr<CNInput> input;
};
