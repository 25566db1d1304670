#pragma once
// What the script function tests and the script argument fuzzer share: the
// program's singletons, headless (the renderer exists but is never started,
// the global timer reads a clock that moves only when told), a participant
// factory so that a level file loads into a whole level, and the names of
// the functions allowed to raise errors.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/Settings.h"
#include "input/Input.h"
#include "interface/InterfaceList.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "race/Participant.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "scene/AnimationManager.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "sound/Music.h"
#include "vehicles/AITask.h"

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

// A participant without a car that keeps what the level asks it to fire at.
class ScriptParticipant : public IPParticipant
{
public:
    void FireAt(const VECTOR3& point, CPGameObject* target) override
    {
        ++shots;
        firedAt = point;
        fireTarget = target ? target->GetSerial() : 0;
    }

    int shots = 0;
    VECTOR3 firedAt;
    int32_t fireTarget = 0;
};

class ScriptParticipantFactory : public IPParticipantFactory
{
public:
    IPParticipant* CreateParticipant() override { return new ScriptParticipant(); }
};

// The program's singletons, made in the program's order and destroyed in
// reverse; the timer is in the kernel at priority 10 as in the program.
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
        materials = std::make_unique<CPMaterialManager>();
        library = std::make_unique<CPRenderObjectManager>();
        audio = std::make_unique<CNAudio>();
        animations = std::make_unique<CPAnimationManager>();
        gameData = std::make_unique<CPGameData>();
        music = std::make_unique<CPMusic>();
        render = std::make_unique<CPRender>();
        timer = std::make_unique<CPGlobalTimer>(&clock);
        timer->SetPriority(10);
        kernel->AddTask(CPSmartPtr<IPTask>(timer.get()));
        particles = std::make_unique<CPParticlesManager>();
        input = std::make_unique<CNInput>();
        ai = std::make_unique<AI_Task>();
        InstallPhysicsBinding();
        physics = std::make_unique<CPPhysics>();
        SetParticipantFactory(&participants);
    }
    ~ScriptWorld()
    {
        // As the program does after its loop: a level the scripts left goes
        // while everything it uses lives, and scripts never free their
        // interfaces.
        DeleteLevel();
        DeletePendingObjects();
        DeleteAllInterfaces();
        SetParticipantFactory(nullptr);
        physics.reset();
        SetPhysicsDataFactory(nullptr);
        ai.reset();
        library.reset();
        DeletePendingObjects();
        input.reset();
        particles.reset();
        scripts.reset();
        timer.reset();
        render.reset();
        music.reset();
        gameData.reset();
        animations.reset();
        audio.reset();
        materials.reset();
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
    std::unique_ptr<CPMaterialManager> materials;
    std::unique_ptr<CPRenderObjectManager> library;
    std::unique_ptr<CNAudio> audio;
    std::unique_ptr<CPAnimationManager> animations;
    std::unique_ptr<CPGameData> gameData;
    std::unique_ptr<CPMusic> music;
    std::unique_ptr<CPRender> render;
    std::unique_ptr<CPGlobalTimer> timer;
    std::unique_ptr<CPParticlesManager> particles;
    std::unique_ptr<CNInput> input;
    std::unique_ptr<AI_Task> ai;
    std::unique_ptr<CPPhysics> physics;
    ScriptParticipantFactory participants;
};
