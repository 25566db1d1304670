#include "platform/window/EventPump.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/input/InputEvents.h"
#include "platform/input/KeyCodes.h"
#include "platform/system/CodePage.h"
#include "platform/window/MessageQueue.h"

namespace
{
struct ScriptedEvent
{
    ScriptedEvent(uint32_t message = WM_NULL, WPARAM wParam = 0) : message(message), wParam(wParam) {}
    ScriptedEvent(std::string kind, std::string arg) : inputKind(std::move(kind)), inputArg(std::move(arg)) {}

    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    // Set for keyboard and mouse events, which are built as SDL events when
    // their pass comes and handled like real ones (message is then unused).
    std::string inputKind;
    std::string inputArg;
};

std::multimap<int, ScriptedEvent> g_scripted;
std::vector<std::function<void(const SDL_Event&)>> g_rawListeners;
int g_passCount = 0;
KeyNameLookup g_keyNameLookup = nullptr;

bool ParseInt(const std::string& text, long& value)
{
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end && *end == '\0';
}

// "left", "right", "middle", "x1" as SDL numbers its buttons; 0 for anything else.
uint8_t SdlButtonNamed(const std::string& name)
{
    if (name == "left")
        return SDL_BUTTON_LEFT;
    if (name == "right")
        return SDL_BUTTON_RIGHT;
    if (name == "middle")
        return SDL_BUTTON_MIDDLE;
    if (name == "x1")
        return SDL_BUTTON_X1;
    return 0;
}

bool ParseMotion(const std::string& arg, long& dx, long& dy)
{
    auto comma = arg.find(',');
    return comma != std::string::npos && ParseInt(arg.substr(0, comma), dx) && ParseInt(arg.substr(comma + 1), dy);
}

bool ParseInputEvent(const std::string& kind, const std::string& arg)
{
    long a = 0, b = 0;
    if (kind == "keydown" || kind == "keyup")
        return !arg.empty();
    if (kind == "mousemove")
        return ParseMotion(arg, a, b);
    if (kind == "mousedown" || kind == "mouseup")
        return SdlButtonNamed(arg) != 0;
    if (kind == "wheel")
        return ParseInt(arg, a);
    return false;
}

// A key code written "0x" and hex digits, else a key name through the lookup; 0 when neither.
int KeyCodeNamed(const std::string& text)
{
    if (text.size() > 2 && text.compare(0, 2, "0x") == 0) {
        char* end = nullptr;
        long code = std::strtol(text.c_str() + 2, &end, 16);
        if (*end == '\0' && code > 0 && code < kKeyCodeCount)
            return static_cast<int>(code);
    }
    int code = g_keyNameLookup ? g_keyNameLookup(text) : -1;
    return code > 0 ? code : 0;
}

// The key code the control keys have on every layout, for when SDL's key
// map is not loaded (no video: headless).
SDL_Keycode KeycodeOf(SDL_Scancode scancode)
{
    SDL_Keycode key = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyFromScancode(scancode) : SDLK_UNKNOWN;
    if (key != SDLK_UNKNOWN)
        return key;
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE:
        return SDLK_BACKSPACE;
    case SDL_SCANCODE_RETURN:
        return SDLK_RETURN;
    case SDL_SCANCODE_KP_ENTER:
        return SDLK_KP_ENTER;
    case SDL_SCANCODE_ESCAPE:
        return SDLK_ESCAPE;
    case SDL_SCANCODE_TAB:
        return SDLK_TAB;
    default:
        return SDL_SCANCODE_TO_KEYCODE(scancode);
    }
}

// The SDL event a scripted input event stands for; false (reported) when it
// names a key that has none.
bool BuildInputEvent(const ScriptedEvent& scripted, SDL_Event& event)
{
    std::memset(&event, 0, sizeof event);
    const std::string& kind = scripted.inputKind;
    const std::string& arg = scripted.inputArg;
    long a = 0, b = 0;
    if (kind == "keydown" || kind == "keyup") {
        auto scancode = static_cast<SDL_Scancode>(ScancodeFromKeyCode(KeyCodeNamed(arg)));
        if (scancode == SDL_SCANCODE_UNKNOWN) {
            std::fprintf(stderr, "Test events: no key \"%s\"\n", arg.c_str());
            return false;
        }
        event.type = kind == "keydown" ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = kind == "keydown" ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = KeycodeOf(scancode);
    } else if (kind == "mousemove" && ParseMotion(arg, a, b)) {
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = static_cast<int32_t>(a);
        event.motion.yrel = static_cast<int32_t>(b);
    } else if (kind == "mousedown" || kind == "mouseup") {
        event.type = kind == "mousedown" ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SdlButtonNamed(arg);
        event.button.state = kind == "mousedown" ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
    } else if (kind == "wheel" && ParseInt(arg, a)) {
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = static_cast<int32_t>(a);
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    } else {
        return false;
    }
    return true;
}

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
    else if (ParseInputEvent(kind, arg))
        out = ScriptedEvent(kind, arg);
    else
        return false;
    return true;
}

void PostChars(const std::string& utf8)
{
    for (char c : TypedUtf8ToGameText(utf8))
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

// Every event, drained or replayed: the input devices' gathering first, then
// the listeners, then the window messages.
void HandleSdlEvent(const SDL_Event& event)
{
    FeedInputEvent(event);
    for (auto& listener : g_rawListeners)
        listener(event);
    TranslateSdlEvent(event);
}

void Pump()
{
    ++g_passCount;
    auto range = g_scripted.equal_range(g_passCount);
    for (auto it = range.first; it != range.second; ++it) {
        const ScriptedEvent& scripted = it->second;
        SDL_Event event;
        if (scripted.inputKind.empty())
            PostWindowMessage(scripted.message, scripted.wParam);
        else if (BuildInputEvent(scripted, event))
            HandleSdlEvent(event);
    }
    // The input devices keep the events subsystem up even without a window.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandleSdlEvent(event);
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

void ClearScriptedEvents() { g_scripted.clear(); }

void SetKeyNameLookup(KeyNameLookup lookup) { g_keyNameLookup = lookup; }
