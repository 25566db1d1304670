#include "scriptapi/SystemScriptFunctions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/FileReader.h"
#include "core/GlobalTimer.h"
#include "core/Kernel.h"
#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/image/TextureLoader.h"
#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"
#include "platform/system/ShellOpen.h"
#include "render/Render.h"
#include "script/LuaScript.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/ScriptArguments.h"

namespace
{
// Scripts may come from anywhere, so the shell only ever sees a web link:
// "http://" or "https://" (any letter case), a host, and no spaces or
// control characters that another program could read as a second argument.
bool IsWebLink(std::string_view link)
{
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (link.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char c = link[i];
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("http://"))
        rest = 7;
    else if (startsWithNoCase("https://"))
        rest = 8;
    else
        return false;
    if (link.size() == rest || link[rest] == '/')
        return false;
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7f)
            return false;
    return true;
}

// Every link started is a program started: a script gets one a second.
void OpenWebLink(lua_State* L, const char* function, std::string_view link)
{
    if (!IsWebLink(link)) {
        GetMessageLog()->Print(0, "%s: \"%.*s\" is not an http or https link; nothing is opened\n", function,
                               int(link.size() > 200 ? 200 : link.size()), link.data());
        return;
    }
    if (!AllowScriptLaunch(L, function))
        return;
    if (FAILED(ShellOpen(std::string(link))))
        GetMessageLog()->Print(0, "%s: the link could not be handed to xdg-open\n", function);
}

// A path a script names must stay inside the game folder (a refusal is
// logged with the script's name), and a zero byte must not cut it short.
bool StaysInGameFolder(lua_State* L, std::string_view path)
{
    return path.find('\0') == std::string_view::npos && CheckScriptPath(L, std::string(path).c_str());
}

// A loose file of the game folder that can be opened for reading; the pack
// archives do not count.
bool LooseFileOpens(lua_State* L, std::string_view path)
{
    if (!StaysInGameFolder(L, path))
        return false;
    const std::string gamePath(path);
    if (!IsRegularFile(gamePath))
        return false;
    const int fd = OpenGameFile(ResolvePath(gamePath), O_RDONLY);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

int GoURLlink(lua_State* L)
{
    size_t length = 0;
    const char* link = ArgRequiredString(L, 1, &length);
    OpenWebLink(L, "GoURLlink", std::string_view(link, length));
    return 0;
}

int GoURL(lua_State* L)
{
    size_t length = 0;
    const char* file = ArgRequiredString(L, 1, &length);
    const std::string_view name(file, length);
    if (LooseFileOpens(L, name))
        OpenWebLink(L, "GoURL", name);
    return 0;
}

int IsFileExists(lua_State* L)
{
    size_t length = 0;
    const char* path = ArgRequiredString(L, 1, &length);
    PushFlag(L, LooseFileOpens(L, std::string_view(path, length)));
    return 1;
}

// Width and height of an image file, loose or packed, read from its header;
// 0 and 0 when it cannot be read or is no image.
int GetTextureSize(lua_State* L)
{
    size_t length = 0;
    const char* file = ArgRequiredString(L, 1, &length);
    const std::string_view path(file, length);
    uint32_t width = 0;
    uint32_t height = 0;
    if (StaysInGameFolder(L, path)) {
        CPFileReader reader{std::string(path), false};
        GfxImageInfo info;
        if (SUCCEEDED(reader.Load()) && reader.GetDataSize() > 0 &&
            SUCCEEDED(GfxGetImageInfoFromFileInMemory(reader.GetData(), uint32_t(reader.GetDataSize()), &info))) {
            width = info.Width;
            height = info.Height;
        }
    }
    PushNumber(L, width);
    PushNumber(L, height);
    return 2;
}

// The kernel stops the script when its pass next reaches it, so a script
// that stops itself still finishes the current resumption.
int StopScript(lua_State* L)
{
    if (CPLuaScript* script = ArgObject<CPLuaScript>(L, 1))
        script->SetFinished();
    return 0;
}

// GetBrightness (the setting plane), GetCurrentResolution (screenWidth) and
// GetTemp (the time scale).
template <const auto& value> int GetValue(lua_State* L)
{
    PushNumber(L, value);
    return 1;
}

// A scale that is not a finite number would make every later frame time,
// and the total time for good, not a number: it is ignored.
int SetTemp(lua_State* L)
{
    const float scale = ArgFloat(L, 1);
    if (std::isfinite(scale))
        g_TimeScale = scale;
    else
        GetMessageLog()->Print(0, "SetTemp: a time scale must be a finite number; it stays %g\n", g_TimeScale);
    return 0;
}

// SetLightCoeff and SetRadialBlur; without a renderer nothing is set.
template <void (CPRender::*set)(float)> int SetRenderValue(lua_State* L)
{
    const float value = ArgFloat(L, 1);
    if (CPRender* render = GetRender())
        (render->*set)(value);
    return 0;
}

// The kernel drops the stopped timer at its next pass; until a restart the
// frame time stays 0 and the total time stands still.
int StopGlobalTimer(lua_State*)
{
    if (CPGlobalTimer* timer = GetGlobalTimer())
        timer->Stop();
    g_DeltaTime = 0.0f;
    return 0;
}

// The timer's Start re-reads the clock, so the stopped time is not counted,
// and a timer stopped in this same frame keeps its one place in the
// kernel's list. A running timer is left alone: its refused Start would
// still re-read the clock and zero the frame time for every later task.
int StartGlobalTimer(lua_State*)
{
    CPGlobalTimer* timer = GetGlobalTimer();
    CPKernel* kernel = GetKernel();
    if (timer && kernel && !timer->IsRunning())
        kernel->AddTask(CPSmartPtr<IPTask>(timer));
    return 0;
}

// ClearTimer and ClearGlobalTimer: no time passes for the rest of this frame.
int ClearTimer(lua_State*)
{
    g_DeltaTime = 0.0f;
    return 0;
}

constexpr GameScriptFunction kFunctions[] = {
    {"GoURLlink", GoURLlink},
    {"GoURL", GoURL},
    {"IsFileExists", IsFileExists},
    {"GetTextureSize", GetTextureSize},
    {"StopScript", StopScript},
    {"GetBrightness", GetValue<plane>},
    {"GetCurrentResolution", GetValue<screenWidth>},
    {"SetTemp", SetTemp},
    {"GetTemp", GetValue<g_TimeScale>},
    {"SetLightCoeff", SetRenderValue<&CPRender::SetLightCoefficient>},
    {"SetRadialBlur", SetRenderValue<&CPRender::SetRadialBlur>},
    {"StopGlobalTimer", StopGlobalTimer},
    {"StartGlobalTimer", StartGlobalTimer},
    {"ClearTimer", ClearTimer},
    {"ClearGlobalTimer", ClearTimer},
};
}

std::span<const GameScriptFunction> GetSystemScriptFunctions() { return kFunctions; }
