// Fuzz target for the image readers and the effect-file parser.
//
// Built with clang and -fsanitize=fuzzer (and -DKOVRANT_LIBFUZZER), libFuzzer
// drives LLVMFuzzerTestOneInput. Built as a plain tool, main replays the
// files and folders named on the command line through the same entry, so a
// crashing input found elsewhere can be checked under the sanitizers here.
#include "platform/gfx/effect/GlfxParser.h"
#include "platform/gfx/image/ImageDecoder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GfxImageHeader header;
    std::string error;
    const bool headerOk = GfxReadImageHeader(data, size, &header, &error);
    GfxImage image;
    if (GfxDecodeImage(data, size, &image, &error)) {
        // A decoded image always has a readable header of the same size, and
        // every level holds exactly its texels.
        if (!headerOk || header.Width != image.Header.Width || header.Height != image.Header.Height)
            __builtin_trap();
        for (const auto& face : image.Faces)
            for (const auto& level : face)
                if (level.Pixels.size() != size_t(level.Width) * level.Height)
                    __builtin_trap();
    }
    GlfxFile file;
    GlfxParse(reinterpret_cast<const char*>(data), size, &file, &error);
    return 0;
}

#ifndef KOVRANT_LIBFUZZER
namespace
{

int ReplayFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "fuzz_gfx: cannot read %s\n", path.c_str());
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
        std::fprintf(stderr, "usage: fuzz_gfx FILE_OR_FOLDER...\n");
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
    std::printf("fuzz_gfx: replayed %d inputs\n", replayed);
    return failures ? 1 : 0;
}
#endif
