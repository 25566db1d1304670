#include "platform/system/GameFolderOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <vector>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace {

std::atomic<bool> g_forceWalk{false};
// Set once the kernel has said it has no openat2.
std::atomic<bool> g_noOpenat2{false};

bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// Closes every descriptor of the walk, keeping errno.
void CloseAll(std::vector<int>& fds)
{
    const int saved = errno;
    for (int fd : fds)
        ::close(fd);
    fds.clear();
    errno = saved;
}

// The kernel's own confinement: every "..", every link (and the links'
// targets) must stay beneath the working folder.
int OpenBeneath(const std::string& path, int flags, mode_t mode)
{
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
    struct open_how how = {};
    how.flags = static_cast<uint64_t>(flags);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    long fd;
    do {
        fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    return static_cast<int>(fd);
#else
    (void)path;
    (void)flags;
    (void)mode;
    errno = ENOSYS;
    return -1;
#endif
}

// Without openat2: one component at a time from the working folder, never
// through a link, with ".." taken back along the folders walked so far (so
// it never climbs above the start).
int OpenByWalking(const std::string& path, int flags, mode_t mode)
{
    // The kernel refuses such a path at once; the walk must not open a
    // folder per component of it first.
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
        start = end + 1;
    }
    // A path that ends at a folder (or is empty) opens that folder as ".".
    if (parts.empty() || parts.back() == "..")
        parts.push_back(".");

    std::vector<int> folders;
    auto current = [&] { return folders.empty() ? AT_FDCWD : folders.back(); };
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "..") {
            if (folders.empty()) {
                errno = EXDEV;
                return -1;
            }
            ::close(folders.back());
            folders.pop_back();
            continue;
        }
        int fd = ::openat(current(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            struct stat st;
            if ((errno == ENOTDIR || errno == ELOOP) &&
                ::fstatat(current(), parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                errno = ELOOP;
            CloseAll(folders);
            return -1;
        }
        folders.push_back(fd);
    }
    int fd;
    do {
        fd = ::openat(current(), parts.back().c_str(), flags | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    CloseAll(folders);
    return fd;
}

} // namespace

int OpenInGameFolder(const std::string& path, int flags, mode_t mode)
{
    flags |= O_CLOEXEC;
    if (IsAbsolute(path)) {
        int fd;
        do {
            fd = ::open(path.c_str(), flags, mode);
        } while (fd < 0 && errno == EINTR);
        return fd;
    }
    const std::string relative = path.empty() ? std::string(".") : path;
    if (!g_forceWalk.load() && !g_noOpenat2.load()) {
        int fd = OpenBeneath(relative, flags, mode);
        if (fd >= 0)
            return fd;
        // ENOSYS: an older kernel; EPERM: a sandbox that filters the call.
        if (errno == ENOSYS)
            g_noOpenat2.store(true);
        else if (errno != EPERM)
            return -1;
    }
    return OpenByWalking(relative, flags, mode);
}

bool IsLeavingGameFolderError(int error) { return error == EXDEV || error == ELOOP; }

GameFolderReach ReachInGameFolder(const std::string& path)
{
    // O_PATH finds the file without opening it; a walk's O_NOFOLLOW would
    // give the link itself, which then counts as leading out.
    int fd = OpenInGameFolder(path, O_PATH);
    if (fd < 0)
        return IsLeavingGameFolderError(errno) && !IsAbsolute(path) ? GameFolderReach::Outside
                                                                     : GameFolderReach::Missing;
    struct stat st;
    const bool link = ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode);
    ::close(fd);
    return link && !IsAbsolute(path) ? GameFolderReach::Outside : GameFolderReach::Inside;
}

bool ForceComponentWalk(bool force) { return g_forceWalk.exchange(force); }
