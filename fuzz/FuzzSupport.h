#pragma once
// Small helpers shared by the fuzz targets.
#include <string>

#include "core/MessageLog.h"
#include "platform/gfx/image/GfxReport.h"

// Readers report every bad input; a fuzzer feeds millions of them, so the
// reports are dropped (the sanitizers and the targets' own checks speak).
inline void FuzzMuteMessageLog()
{
    static const bool muted = [] {
        GetMessageLog()->SetEchoToStderr(false);
        return true;
    }();
    (void)muted;
}

inline void FuzzMuteGfxReports()
{
    static const bool muted = [] {
        GfxSetReportSink([](int, const std::string&) {});
        return true;
    }();
    (void)muted;
}

// A failed invariant: stops the run so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                                 \
    do {                                                                                                       \
        if (!(condition))                                                                                      \
            __builtin_trap();                                                                                  \
    } while (0)
