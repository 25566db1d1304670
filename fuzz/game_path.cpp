// Fuzz target: paths a script gives, through the game folder's file
// functions. The scratch game folder holds a file, a folder, a named pipe
// and links (absolute and relative) to a folder beside it; the bytes are two
// relative game paths cut at a 0xFF byte. Each path is resolved, listed,
// read, opened for reading and appending, written whole, renamed onto the
// other and removed, with and without openat2. Afterwards what lies outside
// is exactly as it was (no call blocks on the pipe: a blocked call is the
// fuzzer's timeout), and the game folder is made again for the next input.
#include "FuzzSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/system/FileIO.h"
#include "platform/system/FileSearch.h"
#include "platform/system/GameFolderOpen.h"
#include "platform/system/PathResolver.h"

namespace
{

const std::map<std::string, std::string> kOutside = {{"secret.txt", "secret"}, {"code.lua", "code"}};

// Beside the scratch game folder; kept until the exit handler removes it.
const std::string& OutsideFolder()
{
    static const std::string* folder = [] {
        char here[4096];
        if (!::getcwd(here, sizeof here))
            std::abort();
        auto* path = new std::string(std::string(here) + "_outside");
        std::filesystem::create_directories(*path);
        for (const auto& [name, text] : kOutside)
            std::ofstream(*path + "/" + name, std::ios::binary) << text;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*folder, ec);
        });
        return path;
    }();
    return *folder;
}

void MakeGameFolder()
{
    std::error_code ec;
    std::filesystem::remove_all("Data", ec);
    std::filesystem::create_directories("Data/Sub");
    std::ofstream("Data/real.txt") << "inside";
    ::mkfifo("Data/pipe", 0644);
    const std::string outside = OutsideFolder();
    std::filesystem::create_symlink(outside, "Data/Out", ec);
    std::filesystem::create_symlink(outside + "/secret.txt", "Data/link.txt", ec);
    std::filesystem::create_symlink("../../" + std::filesystem::path(outside).filename().string(), "Data/rel", ec);
}

bool OutsideIsUntouched()
{
    std::map<std::string, std::string> now;
    for (const auto& entry : std::filesystem::directory_iterator(OutsideFolder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        now[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return now == kOutside;
}

void Exercise(const std::string& gamePath, const std::string& other)
{
    std::string real;
    const GamePathStatus status = ResolveGamePath(gamePath, &real);
    FindFiles(gamePath);
    FindFiles(gamePath + "\\*");
    std::vector<char> bytes;
    const HRESULT read = ReadGameFile(real, bytes);
    FUZZ_CHECK(status != GamePathStatus::LeadsOutside || FAILED(read));
    // A path beyond the bounds of game paths is never walked: it is missing.
    FUZZ_CHECK(!GamePathBoundFault(gamePath) || status == GamePathStatus::Missing);
    // What the resolver calls an existing regular file can be read.
    if (status == GamePathStatus::Exists && IsRegularFile(gamePath))
        FUZZ_CHECK(SUCCEEDED(read));
    GetGameFileSize(real);
    ReadGameFileRange(real, 1, 2, bytes);
    for (int flags : {O_RDONLY, O_WRONLY | O_CREAT | O_APPEND}) {
        const int fd = OpenGameFile(real, flags);
        if (fd >= 0) {
            if (flags != O_RDONLY)
                FUZZ_CHECK(::write(fd, "+", 1) == 1);
            ::close(fd);
        }
    }
    WriteGameFileAtomically(real, "w", 1);
    RenameGameFile(real, ResolvePath(other));
    RemoveGameFile(real);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnterGameFolder();
    std::vector<std::string> paths(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && paths.size() < 2)
            paths.emplace_back();
        else
            paths.back().push_back(static_cast<char>(data[i]));
    }
    paths.resize(2);
    // Absolute paths are the game's own and are opened as given.
    for (const std::string& path : paths)
        if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
            return 0;
    for (bool walk : {false, true}) {
        const bool previous = ForceComponentWalk(walk);
        MakeGameFolder();
        Exercise(paths[0], paths[1]);
        Exercise(paths[1], paths[0]);
        ForceComponentWalk(previous);
        FUZZ_CHECK(OutsideIsUntouched());
    }
    return 0;
}
