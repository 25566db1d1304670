// Fuzz target: a script as the game runs it: compiled in a sandboxed state
// with the prelude and the engine natives, then resumed a few times under a
// small memory cap, instruction budget, wall clock and write cap. Natives get whatever
// arguments the text passes them.
#include "FuzzSupport.h"

#include <sys/stat.h>

#include <memory>

#include "core/Kernel.h"
#include "core/MMObject.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"
#include "script/ScriptSandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    FuzzEnterGameFolder();
    static CPKernel* kernel = [] {
        ::mkdir("Data", 0755);
        ::mkdir("Data/Scripts", 0755);
        SetScriptMemoryLimit(size_t(4) << 20);
        SetScriptInstructionBudget(200'000);
        SetScriptWallClockLimit(1000);
        SetScriptWriteLimit(1 << 20);
        return new CPKernel;
    }();
    (void)kernel;
    FuzzWriteFile("Data/Scripts/fuzz.lua", data, size);
    CPScriptManager manager;
    auto script = std::make_unique<CPLuaScript>();
    if (script->Load("fuzz") == 0) {
        script->Start();
        for (int pass = 0; pass < 3 && !script->IsDone(); ++pass)
            script->Update();
    }
    script.reset();
    DeletePendingObjects();
    return 0;
}
