#include "platform/gfx/image/GfxReport.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace
{

void StandardErrorSink(int, const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n')
        std::fputc('\n', stderr);
}

std::atomic<GfxReportSink> g_sink{StandardErrorSink};

} // namespace

GfxReportSink GfxSetReportSink(GfxReportSink sink)
{
    return g_sink.exchange(sink ? sink : StandardErrorSink);
}

void GfxReport(int level, const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (needed > 0) {
        std::vector<char> buffer(size_t(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), size_t(needed));
    }
    va_end(args);
    g_sink.load()(level, text);
}
