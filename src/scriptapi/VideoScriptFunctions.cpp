#include "scriptapi/VideoScriptFunctions.h"

#include "core/Kernel.h"
#include "render/AVIPlayer.h"
#include "scriptapi/ScriptArguments.h"

namespace
{
constexpr int32_t kVideoPriority = 400;

// The kernel starts the player; a player whose open failed refuses to
// start and stays out of the kernel.
void RunPlayer(CPVideoPlayer* player, HRESULT opened)
{
    CPKernel* kernel = GetKernel();
    if (FAILED(opened) || !kernel)
        return;
    player->SetPriority(kVideoPriority);
    kernel->AddTask(CPSmartPtr<IPTask>(player));
}

void PlayFirst(lua_State* L, bool noSound)
{
    // The second argument, a flag, has no effect.
    const char* file = ArgString(L, 1);
    if (CPAVIPlayer* player = GetAVIPlayer())
        RunPlayer(player, player->OpenVideo(file, noSound));
}

int PlayVideo(lua_State* L)
{
    PlayFirst(L, false);
    return 0;
}

int PlayVideoNoSound(lua_State* L)
{
    PlayFirst(L, true);
    return 0;
}

int PlayVideo1(lua_State* L)
{
    const char* file = ArgRequiredString(L, 1);
    if (CPAVIPlayer1* player = GetAVIPlayer1())
        RunPlayer(player, player->OpenVideo(file));
    return 0;
}

void StopPlayer(CPVideoPlayer* player)
{
    if (player && player->IsRunning())
        player->Stop();
}

int StopVideo(lua_State*)
{
    StopPlayer(GetAVIPlayer());
    return 0;
}

int StopVideo1(lua_State*)
{
    StopPlayer(GetAVIPlayer1());
    return 0;
}

const GameScriptFunction kVideoFunctions[] = {
    {"PlayVideo", PlayVideo},
    {"PlayVideoNoSound", PlayVideoNoSound},
    {"PlayVideo1", PlayVideo1},
    {"StopVideo", StopVideo},
    {"StopVideo1", StopVideo1},
};
}

std::span<const GameScriptFunction> GetVideoScriptFunctions() { return kVideoFunctions; }
