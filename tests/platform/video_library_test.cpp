// FFmpeg's libraries are opened at the first video: a load that fails part
// way closes every library it had opened, and says which one failed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/video/VideoLibrary.h"

namespace
{
// A dynamic linker of the test's own: the library named by failAt does not
// open, the function named by missing is in none of them.
struct FakeLinker
{
    int failAt = -1;
    std::string missing;
    std::vector<int> opened;     // libraries by their place in kVideoLibraries
    std::vector<int> closed;
    std::set<std::string> asked; // functions looked up
};
FakeLinker* g_linker = nullptr;
char g_handles[kVideoLibraryCount];
char g_reason[] = "no such file";

int PlaceOf(const char* file)
{
    for (int i = 0; i < kVideoLibraryCount; ++i)
        if (std::string(file) == kVideoLibraries[i])
            return i;
    return -1;
}

void* Open(const char* file, int)
{
    const int place = PlaceOf(file);
    if (place < 0 || place == g_linker->failAt)
        return nullptr;
    g_linker->opened.push_back(place);
    return &g_handles[place];
}

int Close(void* handle)
{
    g_linker->closed.push_back(int(static_cast<char*>(handle) - g_handles));
    return 0;
}

void* Symbol(void* handle, const char* name)
{
    g_linker->asked.insert(name);
    // Every function is found in the first library, but the missing one.
    return handle == &g_handles[0] && g_linker->missing != name ? &g_handles[0] : nullptr;
}

char* LastError() { return g_reason; }

const DynamicLoader kFakeLoader{Open, Close, Symbol, LastError};
} // namespace

TEST(VideoLibrary, AFailedLoadClosesEveryLibraryItOpened)
{
    const struct
    {
        const char* what;
        int failAt;
        const char* missing;
        std::vector<int> closed;
        std::string reason;
    } cases[] = {
        {"the first library missing", 0, "", {}, std::string("the video library ") + kVideoLibraries[0] +
                                                     " cannot be loaded (no such file)"},
        {"the second library missing", 1, "", {0}, std::string("the video library ") + kVideoLibraries[1]},
        {"the last library missing", 2, "", {1, 0}, std::string("the video library ") + kVideoLibraries[2]},
        {"a function missing", -1, "swr_init", {2, 1, 0}, "the video libraries have no function swr_init"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeLinker linker;
        linker.failAt = c.failAt;
        linker.missing = c.missing;
        g_linker = &linker;
        VideoLibraryCalls calls;
        std::string error;
        EXPECT_FALSE(LoadVideoLibraries(kFakeLoader, &calls, &error));
        EXPECT_EQ(linker.closed, c.closed) << "every library opened is closed, last first";
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(calls.av_read_frame, nullptr) << "nothing is kept of a failed load";
    }
    g_linker = nullptr;
}

TEST(VideoLibrary, ALoadThatFindsEverythingKeepsItsLibrariesOpen)
{
    FakeLinker linker;
    g_linker = &linker;
    VideoLibraryCalls calls;
    std::string error;
    EXPECT_TRUE(LoadVideoLibraries(kFakeLoader, &calls, &error)) << error;
    EXPECT_EQ(linker.opened, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(linker.closed.empty());
    EXPECT_NE(calls.av_read_frame, nullptr);
    EXPECT_NE(calls.sws_scale, nullptr);
    EXPECT_TRUE(linker.asked.count("swr_convert"));
    g_linker = nullptr;
}
