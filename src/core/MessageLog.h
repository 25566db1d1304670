#pragma once
// The message log: the one sink for every diagnostic report of the program
// (failed device calls, script errors, bad data files). Every report goes to
// standard error so that no failure is silent; tests can listen in.
#include <functional>
#include <string>

// Reports at this level are a trace for developers (every key a player
// presses, say): the listener gets them, standard error only when asked
// (KOVRANT_LOG_DEBUG=1), so a player's terminal shows what matters.
constexpr int kLogDebug = 9;

class CPMessageLog
{
public:
    using Listener = std::function<void(int level, const std::string& text)>;

    // printf-style report. Never fails, whatever the format or arguments.
    void Print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintText(int level, const std::string& text);

    // One listener at a time (tests use it to see what was reported).
    // Passing an empty function removes it.
    void SetListener(Listener listener);
    // Standard error output can be muted (tests that expect many reports).
    void SetEchoToStderr(bool echo);
    // Whether kLogDebug reports go to standard error too.
    void SetEchoDebugToStderr(bool echo);

private:
    Listener m_listener;
    bool m_echo = true;
    bool m_echoDebug = false;
};

// The log, created on first use.
CPMessageLog* GetMessageLog();

// Report of a failed platform-device call, in the log's fixed format:
// "DXError if %s on line %d\n%s\n%s\n" (source file, line, error name, description).
void DXError(const char* sourceFile, int line, const char* errorName, const char* description);
