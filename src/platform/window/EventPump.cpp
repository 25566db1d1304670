#include "platform/window/EventPump.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/system/CodePage.h"
#include "platform/window/MessageQueue.h"

namespace
{
struct ScriptedEvent
{
    uint32_t message;
    WPARAM wParam;
};

std::multimap<int, ScriptedEvent> g_scripted;
std::vector<std::function<void(const SDL_Event&)>> g_rawListeners;
int g_passCount = 0;

bool ParseEvent(const std::string& text, ScriptedEvent& out)
{
    auto colon = text.find(':');
    std::string kind = text.substr(0, colon);
    std::string arg = colon == std::string::npos ? "" : text.substr(colon + 1);
    char* end = nullptr;
    long value = std::strtol(arg.c_str(), &end, 10);
    bool hasNumber = !arg.empty() && end && *end == '\0';
    if (kind == "char" && hasNumber)
        out = {WM_CHAR, static_cast<WPARAM>(value)};
    else if (kind == "close")
        out = {WM_CLOSE, 0};
    else if (kind == "minimize")
        out = {WM_SIZE, SIZE_MINIMIZED};
    else if (kind == "restore")
        out = {WM_SIZE, SIZE_RESTORED};
    else if (kind == "activate" && hasNumber)
        out = {WM_ACTIVATE, static_cast<WPARAM>(value)};
    else if (kind == "size" && hasNumber)
        out = {WM_SIZE, static_cast<WPARAM>(value)};
    else
        return false;
    return true;
}

void PostChars(const std::string& utf8)
{
    for (char c : Utf8ToGameText(utf8))
        PostWindowMessage(WM_CHAR, static_cast<unsigned char>(c));
}

void TranslateSdlEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        PostWindowMessage(WM_CLOSE);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            PostWindowMessage(WM_CLOSE);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            PostWindowMessage(WM_SIZE, SIZE_MINIMIZED);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            PostWindowMessage(WM_SIZE, SIZE_MAXIMIZED);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            PostWindowMessage(WM_SIZE, SIZE_RESTORED);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            PostWindowMessage(WM_ACTIVATE, WA_ACTIVE);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            PostWindowMessage(WM_ACTIVATE, WA_INACTIVE);
            break;
        default:
            break;
        }
        break;
    case SDL_TEXTINPUT:
        PostChars(event.text.text);
        break;
    case SDL_KEYDOWN:
        // Keys that type a control character but produce no text input.
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            PostWindowMessage(WM_CHAR, 8);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            PostWindowMessage(WM_CHAR, 13);
            break;
        case SDLK_ESCAPE:
            PostWindowMessage(WM_CHAR, 27);
            break;
        case SDLK_TAB:
            PostWindowMessage(WM_CHAR, 9);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

void Pump()
{
    ++g_passCount;
    auto range = g_scripted.equal_range(g_passCount);
    for (auto it = range.first; it != range.second; ++it)
        PostWindowMessage(it->second.message, it->second.wParam);
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            for (auto& listener : g_rawListeners)
                listener(event);
            TranslateSdlEvent(event);
        }
    }
}
}

bool SetScriptedEvents(const std::string& description)
{
    bool ok = true;
    size_t start = 0;
    while (start <= description.size()) {
        size_t end = description.find(';', start);
        std::string item = description.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!item.empty()) {
            auto colon = item.find(':');
            char* numberEnd = nullptr;
            long pass = std::strtol(item.c_str(), &numberEnd, 10);
            ScriptedEvent event{};
            if (colon == std::string::npos || numberEnd != item.c_str() + colon || pass < 1 ||
                !ParseEvent(item.substr(colon + 1), event))
                ok = false;
            else
                g_scripted.emplace(static_cast<int>(pass), event);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return ok;
}

void InstallEventPump()
{
    g_passCount = 0;
    if (const char* events = std::getenv("KOVRANT_TEST_EVENTS"))
        SetScriptedEvents(events);
    SetMessagePump(Pump);
}

void AddRawEventListener(std::function<void(const SDL_Event&)> listener)
{
    g_rawListeners.push_back(std::move(listener));
}

int GetPumpPassCount() { return g_passCount; }
