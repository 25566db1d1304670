// Fuzz target for the image readers and the effect-file parser.
//
// Built with clang and -fsanitize=fuzzer (and -DKOVRANT_LIBFUZZER), libFuzzer
// drives LLVMFuzzerTestOneInput. Built as a plain tool, main replays the
// files and folders named on the command line through the same entry, so a
// crashing input found elsewhere can be checked under the sanitizers here.
#include "platform/gfx/effect/GlfxParser.h"
#include "platform/gfx/image/ImageDecoder.h"

#include <cstdint>
#include <string>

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
#include "../FuzzReplay.h"

int main(int argc, char** argv) { return ReplayFuzzInputs("fuzz_gfx", argc, argv); }
#endif
