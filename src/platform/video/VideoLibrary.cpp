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

void* Find(const DynamicLoader& loader, void* const (&handles)[kVideoLibraryCount], const char* name)
{
    for (void* handle : handles)
        if (void* found = loader.symbol(handle, name))
            return found;
    return nullptr;
}

// Closes what a failed load opened, last first.
bool Fail(const DynamicLoader& loader, void* const (&handles)[kVideoLibraryCount], const std::string& reason,
          std::string* error)
{
    for (int i = kVideoLibraryCount - 1; i >= 0; --i)
        if (handles[i])
            loader.close(handles[i]);
    if (error)
        *error = reason;
    return false;
}

bool Load()
{
    const DynamicLoader system{dlopen, dlclose, dlsym, dlerror};
    if (!LoadVideoLibraries(system, &g_calls, &g_failure))
        return false;
    g_calls.av_log_set_level(AV_LOG_QUIET);
    return true;
}

} // namespace

// By the major versions of the headers built against: a library of another
// major version does not share their structures.
const char* const kVideoLibraries[kVideoLibraryCount] = {
    "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),  // with libavcodec and libavutil
    "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
    "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR),
};

bool LoadVideoLibraries(const DynamicLoader& loader, VideoLibraryCalls* calls, std::string* error)
{
    void* handles[kVideoLibraryCount] = {};
    for (int i = 0; i < kVideoLibraryCount; ++i) {
        handles[i] = loader.open(kVideoLibraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            const char* why = loader.lastError();
            return Fail(loader, handles,
                        std::string("the video library ") + kVideoLibraries[i] + " cannot be loaded" +
                            (why ? std::string(" (") + why + ")" : std::string()),
                        error);
        }
    }
    VideoLibraryCalls found;
#define KOVRANT_VIDEO_CALL_FIND(name)                                                                                 \
    found.name = reinterpret_cast<decltype(&::name)>(Find(loader, handles, #name));                                   \
    if (!found.name)                                                                                                  \
        return Fail(loader, handles, "the video libraries have no function " #name, error);
    KOVRANT_VIDEO_CALLS(KOVRANT_VIDEO_CALL_FIND)
#undef KOVRANT_VIDEO_CALL_FIND
    // The handles stay open for as long as the program runs.
    *calls = found;
    return true;
}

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
