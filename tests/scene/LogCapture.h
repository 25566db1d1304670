#pragma once
// Everything the message log receives while it lives, kept off stderr.
#include <string>
#include <vector>

#include "core/MessageLog.h"

namespace scene_test
{

class LogCapture
{
public:
    LogCapture()
    {
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { m_lines.push_back(text); });
    }
    ~LogCapture()
    {
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : m_lines)
            n += line.find(text) != std::string::npos;
        return n;
    }
    std::string Text() const
    {
        std::string all;
        for (const std::string& line : m_lines)
            all += line;
        return all;
    }

private:
    std::vector<std::string> m_lines;
};

} // namespace scene_test
