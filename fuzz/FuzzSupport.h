#pragma once
// Small helpers shared by the fuzz targets.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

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

// Readers that take a game path read from the working folder: each target
// works in a scratch game folder of its own, made once per process.
inline void FuzzEnterGameFolder()
{
    static const bool entered = [] {
        // In memory where there is such a file system: saves sync every file.
        std::string pattern = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm/kovrant_fuzz_XXXXXX"
                                                               : "/tmp/kovrant_fuzz_XXXXXX";
        if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0)
            std::abort();
        static std::string folder = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return true;
    }();
    (void)entered;
}

// Writes the input as a file of the scratch game folder ("/" separated;
// the folders must exist).
inline void FuzzWriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        std::abort();
}
