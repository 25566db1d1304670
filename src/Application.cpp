#include "Application.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "core/AppState.h"
#include "core/Archives.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/LinkStrings.h"
#include "core/MessageLog.h"
#include "core/Random.h"
#include "core/Settings.h"
#include "core/WindowProcedure.h"
#include "input/Input.h"
#include "interface/FontManager.h"
#include "interface/InterfaceList.h"
#include "interface/InterfaceScripting.h"
#include "interface/InterfaceStrings.h"
#include "physics/PhysicData.h"
#include "physics/Physics.h"
#include "platform/gfx/DeviceBase.h"
#include "platform/gfx/image/GfxReport.h"
#include "platform/window/EventPump.h"
#include "platform/window/MainWindow.h"
#include "race/GameData.h"
#include "race/Level.h"
#include "render/AVIPlayer.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "scene/AnimationManager.h"
#include "scene/ModelScriptFunctions.h"
#include "scene/ParticlesManager.h"
#include "scene/RenderObjectManager.h"
#include "scene/SceneScriptFunctions.h"
#include "scriptapi/GameScriptTables.h"
#include "script/ScriptManager.h"
#include "script/RenderScriptFunctions.h"
#include "script/ScriptPrint.h"
#include "sky/DynamicSky.h"
#include "sound/Audio.h"
#include "sound/Music.h"
#include "sound/MusicScriptFunctions.h"
#include "sound/SoundBufferCache.h"
#include "vehicles/AITask.h"
#include "vehicles/ShotManager.h"
#include "vehicles/VehicleSeams.h"

namespace
{
CPApplication* g_application = nullptr;

// With KOVRANT_TRACE=1 the start-up and shut-down steps are reported, so that
// whole-program tests can check their order.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...)
{
    static const bool enabled = [] {
        const char* v = std::getenv("KOVRANT_TRACE");
        return v && *v == '1';
    }();
    if (!enabled)
        return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    GetMessageLog()->Print(0, "trace: %s\n", buffer);
}

// Adds a task with its priority and reports the outcome in the trace.
bool AddTaskWithPriority(IPTask* task, int32_t priority)
{
    task->SetPriority(priority);
    bool added = GetKernel()->AddTask(CPSmartPtr<IPTask>(task));
    Trace("task %s priority %d %s", task->GetClassName().c_str(), priority, added ? "added" : "refused");
    return added;
}

void LoadingScreen(int percent)
{
    if (CPRender* render = GetRender())
        render->DrawLoadingScreen(percent);
    Trace("loading screen %d", percent);
}

CPGlobalTimer* g_timer = nullptr;

// KOVRANT_FIXED_FRAME=1 makes every frame last exactly 1/60 s, and
// KOVRANT_SEED=n seeds the game's random numbers for the whole run (the
// reseeds from the clock at a level's load leave them alone), so that a
// whole-game run repeats itself, the same log and the same saved files, and
// another seed gives another run. Without it the game seeds from the clock.
bool FixedFrameRequested()
{
    const char* v = std::getenv("KOVRANT_FIXED_FRAME");
    return v && *v == '1';
}

void ApplySeedRequest()
{
    const char* v = std::getenv("KOVRANT_SEED");
    if (!v || !*v)
        return;
    char* end = nullptr;
    const unsigned long seed = std::strtoul(v, &end, 10);
    if (*end != '\0') {
        GetMessageLog()->Print(0, "Start-up: KOVRANT_SEED \"%s\" is not a number; the game seeds from the clock\n",
                               v);
        return;
    }
    HoldRandSeed(static_cast<unsigned int>(seed));
    Trace("random numbers seeded with %lu", seed);
}
}

CPApplication::CPApplication() { g_application = this; }

CPApplication::~CPApplication()
{
    if (g_application == this)
        g_application = nullptr;
}

CPApplication* GetApplication() { return g_application; }

void CPApplication::ReadLinks()
{
    if (!ReadLinkStrings("data\\links.txt", m_links))
        GetMessageLog()->Print(0, "Start-up: \"data\\links.txt\" could not be read; the links stay empty\n");
}

void CPApplication::Run(void* instance, int showCommand)
{
    // 1-2: archives first, then the log.
    MountArchives();
    GetMessageLog();
    // The platform layer sits below the log and reports through this sink.
    GfxSetReportSink([](int level, const std::string& text) { GetMessageLog()->PrintText(level, text); });
    // The renderer reaches the sky, which sits above it, through this factory.
    InstallDynamicSky();
    Trace("archives mounted");
    ApplySeedRequest();

    // 3: the singletons, constructors only.
    auto* settings = new CPSettings();
    auto* kernel = new CPKernel();
    auto* scripts = new CPScriptManager();
    auto* materials = new CPMaterialManager();
    auto* renderObjects = new CPRenderObjectManager();
    auto* audio = new CNAudio();
    auto* animations = new CPAnimationManager();
    auto* gameData = new CPGameData();
    Trace("singletons created");

    kernel->AddLoopEndHook([materials] { materials->ClearItemLists(); });
    kernel->AddLoopEndHook([settings] { settings->ReleaseAll(); });

    // 4-7: scripts, settings, strings, links.
    RegisterScriptPrint();
    InstallSceneScripting();
    RegisterRenderScriptFunctions();
    InstallSoundScripting();
    InstallInterfaceScripting();
    SetInterfaceStringLookup([](const std::string& key) {
        CPGameData* data = GetGameData();
        return data ? data->GetString(key) : std::string();
    });
    RegisterGameScriptTables();
    InstallModelScripting();
    InstallPhysicsBinding();
    InstallVehicles();
    InstallRaceSeams();
    if (!scripts->LoadScriptList())
        GetMessageLog()->Print(0, "Start-up: the script list \"Data\\Scripts\\list.dat\" was not read whole\n");
    Trace("scripts loaded: %zu", scripts->GetScriptCount());
    settings->Load("config.cfg");
    Trace("config.cfg read");
    gameData->LoadStrings();
    Trace("strings read");
    gameData->LoadShop();
    Trace("shop read");
    ReadLinks();
    Trace("links read");

    // 8: the main window.
    void* window = nullptr;
    CreateMainWindow(instance, showCommand, &window, fullScreen == 0, screenWidth, screenHeight, "Kovrant");
    Trace("main window %s", window ? "created" : "missing");

    // 9-11: music, sound, the handles.
    auto* music = new CPMusic();
    AddTaskWithPriority(music, 12);
    audio->Init(window);
    audio->SetListenerPosition({0, 0, 0}, {0, 0, 0});
    audio->SetListenerOrientation({0, 0, 1}, {0, -1, 0});
    kernel->SetMainWindow(window);
    kernel->SetInstance(instance);

    // 12: the renderer. Without it there is nothing to show: tear down what
    // exists, write nothing (the player's files stay as they were).
    auto* render = new CPRender();
    if (!AddTaskWithPriority(render, 10000)) {
        const char* text = "Kovrant could not open its window or graphics device and has to stop.";
        std::fprintf(stderr, "%s\n", text);
        ShowErrorMessageBox("Kovrant", text);
        Trace("renderer refused; tearing down");
        delete music;
        delete render;
        delete gameData;
        delete animations;
        delete audio;
        delete renderObjects;
        delete materials;
        delete scripts;
        delete kernel;
        delete settings;
        DestroyMainWindow();
        ShutDownPlatform();
        return;
    }
    // Nothing in the program reads the recording device's trace of calls;
    // kept, it would copy every draw's state and vertices each frame.
    if (auto* device = dynamic_cast<GfxDeviceBase*>(render->GetDevice()))
        device->SetTraceEnabled(false);
    LoadingScreen(10);
    // The video players exist before any script asks for a video.
    auto* videoPlayer = new CPAVIPlayer();
    auto* videoPlayer1 = new CPAVIPlayer1();
    SetVideoAudioDeviceSource([] { return GetAudio() ? GetAudio()->GetDevice() : nullptr; });

    // 13-16: timer, the script "main", particles.
    g_timer = new CPGlobalTimer(FixedFrameRequested() ? GetSteppedTimeSource() : nullptr);
    AddTaskWithPriority(g_timer, 10);
    LoadingScreen(20);
    CPSmartPtr<CPLuaScript> mainScript = scripts->FindScript("main");
    if (mainScript)
        AddTaskWithPriority(mainScript.Get(), 20);
    else
        GetMessageLog()->Print(0, "Start-up: no script \"main\"; the loop runs without it\n");
    LoadingScreen(45);
    auto* particles = new CPParticlesManager();
    AddTaskWithPriority(particles, 9000);
    // The shots fly after the physics and before the level's update.
    auto* shots = new CPShotManager();
    AddTaskWithPriority(shots, CPShotManager::kPriority);
    LoadingScreen(60);

    // 17: input, then AI and physics (added by the level start later).
    auto* input = new CNInput();
    auto* ai = new AI_Task();
    auto* physics = new CPPhysics();
    Trace("AI_Task and CPPhysics created");
    bool inputStarted = AddTaskWithPriority(input, 12);
    if (inputStarted) {
        LoadingScreen(85);
        // 19: fonts.
        auto* fonts = new CPFontManager();
        fonts->LoadFonts();
        LoadingScreen(100);

        // 20: the loop.
        Trace("kernel loop begins");
        kernel->Run();
        Trace("kernel loop ended");
        // A level the scripts left behind goes while everything it uses lives.
        DeleteLevel();

        // 21-22. Scripts never free their interfaces; they go with the loop.
        DeleteAllInterfaces();
        delete fonts;
        Trace("font manager deleted");
        mainScript = nullptr;  // the manager deletes its scripts
        delete scripts;
        scripts = nullptr;
        Trace("script manager deleted");
        audio->ReleaseAllSounds();
        CPSoundBufferCache::StopAll();
        DeletePendingObjects();
    } else {
        GetMessageLog()->Print(0, "Start-up: the input devices could not be opened; the game does not run\n");
    }

    // 23-24: the player's files. Each one that is not written says why.
    if (input->SaveActionBindings())
        Trace("Actions.cfg written");
    else if (input->HasLoadedBindings())
        GetMessageLog()->Print(0, "Shut-down: \"Actions.cfg\" could not be written; the old file is kept\n");
    else
        GetMessageLog()->Print(0, "Shut-down: \"Actions.cfg\" not written: it was not read at start-up\n");
    if (settings->WasUnreadable())
        GetMessageLog()->Print(0, "Shut-down: \"config.cfg\" not written: it could not be read at start-up and "
                                  "is left as it was\n");
    else if (SUCCEEDED(settings->Save("config.cfg")))
        Trace("config.cfg written");
    else
        GetMessageLog()->Print(0, "Shut-down: \"config.cfg\" could not be written; the old file is kept\n");

    // 25: the singletons in their order; then the tasks start-up made, in the
    // reverse order of their creation, so the devices and the window close.
    // The shots' models hold materials: they go first.
    delete shots;
    delete physics;
    delete ai;
    delete renderObjects;
    delete gameData;
    delete animations;
    DeletePendingObjects();
    delete input;
    delete particles;
    delete g_timer;
    g_timer = nullptr;
    SetVideoAudioDeviceSource(nullptr);
    delete videoPlayer1;
    delete videoPlayer;
    delete render;
    delete music;
    mainScript = nullptr;
    delete scripts;
    delete materials;
    delete kernel;
    delete settings;
    delete audio;
    Trace("singletons deleted");
    DestroyMainWindow();
    ShutDownPlatform();
}

HRESULT CreateMainWindow(void* instance, int showCommand, void** window, bool windowed, int width, int height,
                         const char* className)
{
    if (window)
        *window = nullptr;
    void* handle = OpenMainWindow(className, width, height, !windowed);
    if (!handle) {
        GetMessageLog()->Print(0, "Start-up: the main window could not be created\n");
        return E_FAIL;
    }
    InstallEventPump();
    SetWindowProcedure(MainWndProc);
    if (window)
        *window = handle;
    return S_OK;
}

LRESULT MainWndProc(const WindowMessage& message)
{
    CPWindowProcedureHooks hooks;
    hooks.timer = g_timer;
    hooks.restoreDevice = [] {
        if (CPRender* render = GetRender())
            render->RestoreDevice();
    };
    hooks.typed = [](unsigned code) {
        if (CPScriptManager* scripts = GetScriptManager())
            scripts->PostToSubscribers("interface", "key", std::to_string(code));
    };
    hooks.report = [](const std::string& what) { Trace("%s", what.c_str()); };
    return HandleMainWindowMessage(message, hooks);
}
