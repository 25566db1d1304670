#include "platform/video/VideoLibrary.h"

#include <dlfcn.h>

#include <mutex>

extern "C" {
#include <libavutil/macros.h>
}

namespace
{

VideoLibraryCalls g_calls;
bool g_opened = false;
std::string g_failure;

// By the major versions of the headers built against: a library of another
// major version does not share their structures.
constexpr const char* kLibraries[] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),  // with libavcodec and libavutil
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

void* Find(void* const (&handles)[3], const char* name)
{
    for (void* handle : handles)
        if (void* found = dlsym(handle, name))
            return found;
    return nullptr;
}

bool Load()
{
    void* handles[3] = {};
    for (int i = 0; i < 3; ++i) {
        handles[i] = dlopen(kLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* why = dlerror();
            g_failure = std::string("the video library ") + kLibraries[i] + " cannot be loaded" +
                        (why ? std::string(" (") + why + ")" : std::string());
            return false;
        }
    }
    VideoLibraryCalls calls;
#define KOVRANT_VIDEO_CALL_FIND(name)                                                                                 \
    calls.name = reinterpret_cast<decltype(&::name)>(Find(handles, #name));                                           \
    if (!calls.name) {                                                                                                \
        g_failure = "the video libraries have no function " #name;                                                  \
        return false;                                                                                                 \
    }
    KOVRANT_VIDEO_CALLS(KOVRANT_VIDEO_CALL_FIND)
#undef KOVRANT_VIDEO_CALL_FIND
    // The handles stay open for as long as the program runs.
    g_calls = calls;
    g_calls.av_log_set_level(AV_LOG_QUIET);
    return true;
}

} // namespace

bool OpenVideoLibrary(std::string* error)
{
    static std::once_flag once;
    std::call_once(once, [] { g_opened = Load(); });
    if (!g_opened && error)
        *error = g_failure;
    return g_opened;
}

const VideoLibraryCalls& VideoCalls() { return g_calls; }

std::string VideoLibraryError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (g_opened)
        g_calls.av_strerror(code, text, sizeof text);
    return text;
}
