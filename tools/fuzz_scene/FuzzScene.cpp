// Fuzz target for the model readers: mesh files (plain and physics nodes),
// animated model files, part-animation files and ".rdf" descriptions.
//
// Built with clang and -fsanitize=fuzzer (and -DKOVRANT_LIBFUZZER), libFuzzer
// drives LLVMFuzzerTestOneInput. Built as a plain tool, main replays the
// files and folders named on the command line through the same entry.
#include "SceneReaderExercise.h"
#include "core/MessageLog.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The readers report every bad line; a fuzzer would drown in them.
    static const bool quiet = (GetMessageLog()->SetEchoToStderr(false), true);
    (void)quiet;
    if (!ExerciseSceneReaders(data, size))
        __builtin_trap();
    return 0;
}

#ifndef KOVRANT_LIBFUZZER
namespace
{

int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_scene: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_scene FILE_OR_FOLDER...\n");
        return 2;
    }
    int failures = 0, replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        const std::filesystem::path arg(argv[i]);
        if (std::filesystem::is_directory(arg, ec)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg, ec))
                if (entry.is_regular_file()) {
                    failures += ReplayFile(entry.path());
                    ++replayed;
                }
        } else {
            failures += ReplayFile(arg);
            ++replayed;
        }
    }
    std::printf("fuzz_scene: replayed %d inputs\n", replayed);
    return failures ? 1 : 0;
}
#endif
