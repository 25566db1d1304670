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
#include <fstream>
#include <iterator>
#include <vector>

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
namespace
{
int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_scriptapi: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_scriptapi FILE_OR_FOLDER...\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path arg = std::filesystem::absolute(argv[i], ec);
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file())
                    inputs.push_back(entry.path());
        } else {
            inputs.push_back(arg);
        }
    }
    int failures = 0;
    for (const auto& input : inputs)
        failures += ReplayFile(input);
    std::printf("fuzz_scriptapi: replayed %zu inputs\n", inputs.size());
    return failures ? 1 : 0;
}
#endif
