// Fuzz target for the arguments of the game script functions.
//
// Built with clang and -fsanitize=fuzzer (and -DKOVRANT_LIBFUZZER), libFuzzer
// drives LLVMFuzzerTestOneInput. Built as a plain tool, main replays the
// files and folders named on the command line through the same entry. The
// calls run in a scratch folder made at start, so no file of the caller's
// folder is touched; no shell program is ever started.
#include "../../tests/scriptapi/ScriptCallFuzzer.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/MessageLog.h"

namespace
{
std::filesystem::path g_scratch;

void RemoveScratch()
{
    std::error_code ignored;
    if (!g_scratch.empty())
        std::filesystem::remove_all(g_scratch, ignored);
}

ScriptCallFuzzer& Fuzzer()
{
    static ScriptCallFuzzer* fuzzer = [] {
        GetMessageLog()->SetEchoToStderr(false);
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kovrant_fuzz_scriptapi_XXXXXX";
        if (::mkdtemp(pattern.data())) {
            g_scratch = pattern;
            std::filesystem::current_path(g_scratch);
            std::atexit(RemoveScratch);
        }
        return new ScriptCallFuzzer();
    }();
    return *fuzzer;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string broken = Fuzzer().Run(data, size);
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_scriptapi: %s\n", broken.c_str());
        __builtin_trap();
    }
    return 0;
}

#ifndef KOVRANT_LIBFUZZER
#include "../FuzzReplay.h"

int main(int argc, char** argv) { return ReplayFuzzInputs("fuzz_scriptapi", argc, argv); }
#endif
