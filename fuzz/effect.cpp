// Fuzz target: the effect-file parser (glfx: parameters, techniques, passes
// and their state assignments around GLSL text).
#include "FuzzSupport.h"

#include "platform/gfx/effect/GlfxParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GlfxFile file;
    std::string error;
    if (!GlfxParse(reinterpret_cast<const char*>(data), size, &file, &error)) {
        // A refusal always says where.
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
    }
    return 0;
}
