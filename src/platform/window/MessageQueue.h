#pragma once
// The window-message queue of the main thread. The window layer turns its
// events into Win32-shaped messages (id, wParam, lParam) and queues them; the
// kernel takes at most one per pass and hands it to the window procedure.
// Both the pump (what fills the queue) and the window procedure are
// pluggable, so the kernel runs the same with a real window, a virtual one or
// a test feeding messages by hand.
#include <cstdint>
#include <functional>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct WindowMessage
{
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Message ids.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_CHAR = 0x0102;

// wParam of WM_SIZE: the kind of size change.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr WPARAM SIZE_MAXSHOW = 3;
constexpr WPARAM SIZE_MAXHIDE = 4;

// Low word of wParam of WM_ACTIVATE: the activation state.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Queue a message at the end.
void PostWindowMessage(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queue WM_QUIT with the exit code as wParam.
void PostQuitMessage(int exitCode);
// Remove the oldest message into out; false (out untouched) when the queue is empty.
bool PeekWindowMessage(WindowMessage& out);
size_t GetWindowMessageCount();
void ClearWindowMessages();

// The pump: called once per kernel pass before a message is taken. The window
// layer installs one that drains its events into the queue. An empty function
// restores the default, which does nothing.
using MessagePump = std::function<void()>;
void SetMessagePump(MessagePump pump);
void PumpWindowMessages();

// The window procedure every taken message is handed to. An empty function
// restores the default, which ignores the message and returns 0.
using WindowProcedure = std::function<LRESULT(const WindowMessage&)>;
void SetWindowProcedure(WindowProcedure procedure);
LRESULT DispatchWindowMessage(const WindowMessage& message);
