#include "core/MessageLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

void CPMessageLog::Print(int level, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);
    PrintText(level, text);
}

void CPMessageLog::PrintText(int level, const std::string& text)
{
    if (m_echo && (level != kLogDebug || m_echoDebug)) {
        std::fputs(text.c_str(), stderr);
        if (text.empty() || text.back() != '\n')
            std::fputc('\n', stderr);
    }
    if (m_listener)
        m_listener(level, text);
}

void CPMessageLog::SetListener(Listener listener) { m_listener = std::move(listener); }

void CPMessageLog::SetEchoToStderr(bool echo) { m_echo = echo; }

void CPMessageLog::SetEchoDebugToStderr(bool echo) { m_echoDebug = echo; }

CPMessageLog* GetMessageLog()
{
    // Never destroyed: reports from other objects' static destructors at
    // program exit must still find a live log.
    static CPMessageLog* log = [] {
        auto* made = new CPMessageLog;
        const char* debug = std::getenv("KOVRANT_LOG_DEBUG");
        made->SetEchoDebugToStderr(debug && std::string(debug) == "1");
        return made;
    }();
    return log;
}

void DXError(const char* sourceFile, int line, const char* errorName, const char* description)
{
    GetMessageLog()->Print(0, "DXError if %s on line %d\n%s\n%s\n", sourceFile ? sourceFile : "",
                           line, errorName ? errorName : "", description ? description : "");
}
