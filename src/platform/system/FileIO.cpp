#include "platform/system/FileIO.h"

#include "platform/system/GameFolderOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <limits>

namespace {

void SetError(std::string* error, const std::string& what)
{
    if (error)
        *error = what + ": " + std::strerror(errno);
}

void SetErrorText(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
}

class ScopedFd
{
public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Get() const { return m_fd; }
    // Closes now and reports whether the close succeeded.
    bool Close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;

private:
    int m_fd;
};

bool ReadFully(int fd, char* data, size_t size)
{
    while (size > 0) {
        ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

// The two ways a path is opened: as given, or without leaving the game
// folder.
int OpenPath(const std::string& path, int flags, mode_t mode, bool inGameFolder)
{
    if (inGameFolder)
        return OpenInGameFolder(path, flags, mode);
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void SetOpenError(std::string* error, const std::string& what, const std::string& path, bool inGameFolder)
{
    if (inGameFolder && errno == EXDEV)
        SetErrorText(error, path + " leads outside the game folder");
    else if (inGameFolder && errno == ELOOP)
        SetErrorText(error, path + " goes through a symbolic link");
    else
        SetError(error, what + " " + path);
}

// Opens a regular file. The kind of file is looked at first without opening
// it, so a named pipe or a device planted at a data file's name is never
// opened; the open itself is non-blocking and checked again, in case the
// file was swapped in between.
int OpenRegular(const std::string& path, int flags, mode_t mode, bool inGameFolder, struct stat* st,
                std::string* error)
{
    int probe = OpenPath(path, O_PATH, 0, inGameFolder);
    if (probe >= 0) {
        const bool examined = ::fstat(probe, st) == 0;
        ::close(probe);
        // Only a walk that follows no link finds the link itself.
        if (examined && S_ISLNK(st->st_mode)) {
            errno = ELOOP;
            SetOpenError(error, "cannot open", path, inGameFolder);
            return -1;
        }
        if (!examined || !S_ISREG(st->st_mode)) {
            SetErrorText(error, path + " is not a regular file");
            return -1;
        }
    } else if (!(errno == ENOENT && (flags & O_CREAT))) {
        SetOpenError(error, "cannot open", path, inGameFolder);
        return -1;
    }
    int fd = OpenPath(path, flags | O_NONBLOCK, mode, inGameFolder);
    if (fd < 0) {
        SetOpenError(error, "cannot open", path, inGameFolder);
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        SetError(error, "cannot examine " + path);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        SetErrorText(error, path + " is not a regular file");
        ::close(fd);
        return -1;
    }
    const int status = ::fcntl(fd, F_GETFL);
    if (!(flags & O_NONBLOCK) && (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)) {
        SetError(error, "cannot set up " + path);
        ::close(fd);
        return -1;
    }
    return fd;
}

HRESULT ReadWhole(const std::string& realPath, std::vector<char>& out, std::string* error, bool inGameFolder)
{
    out.clear();
    struct stat st;
    ScopedFd fd(OpenRegular(realPath, O_RDONLY, 0, inGameFolder, &st, error));
    if (fd.Get() < 0)
        return E_FAIL;
    if (st.st_size > std::numeric_limits<int>::max()) {
        SetErrorText(error, realPath + " is too large");
        return E_FAIL;
    }
    std::vector<char> data(static_cast<size_t>(st.st_size));
    if (!ReadFully(fd.Get(), data.data(), data.size())) {
        SetError(error, "short read from " + realPath);
        return E_FAIL;
    }
    out.swap(data);
    return S_OK;
}

HRESULT ReadRange(const std::string& realPath, int64_t offset, int64_t size, std::vector<char>& out,
                  std::string* error, bool inGameFolder)
{
    out.clear();
    if (offset < 0 || size < 0 || size > std::numeric_limits<int>::max()) {
        SetErrorText(error, "bad range in " + realPath);
        return E_FAIL;
    }
    struct stat st;
    ScopedFd fd(OpenRegular(realPath, O_RDONLY, 0, inGameFolder, &st, error));
    if (fd.Get() < 0)
        return E_FAIL;
    if (offset > st.st_size || size > st.st_size - offset) {
        SetErrorText(error, "range past the end of " + realPath);
        return E_FAIL;
    }
    if (::lseek(fd.Get(), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(-1)) {
        SetError(error, "cannot seek in " + realPath);
        return E_FAIL;
    }
    std::vector<char> data(static_cast<size_t>(size));
    if (!ReadFully(fd.Get(), data.data(), data.size())) {
        SetError(error, "short read from " + realPath);
        return E_FAIL;
    }
    out.swap(data);
    return S_OK;
}

int64_t RegularFileSize(const std::string& realPath, bool inGameFolder)
{
    int fd = OpenPath(realPath, O_PATH, 0, inGameFolder);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular ? static_cast<int64_t>(st.st_size) : -1;
}

} // namespace

HRESULT ReadWholeFile(const std::string& realPath, std::vector<char>& out, std::string* error)
{
    return ReadWhole(realPath, out, error, false);
}

HRESULT ReadFileRange(const std::string& realPath, int64_t offset, int64_t size, std::vector<char>& out,
                      std::string* error)
{
    return ReadRange(realPath, offset, size, out, error, false);
}

int64_t GetRegularFileSize(const std::string& realPath) { return RegularFileSize(realPath, false); }

HRESULT ReadGameFile(const std::string& path, std::vector<char>& out, std::string* error)
{
    return ReadWhole(path, out, error, true);
}

HRESULT ReadGameFileRange(const std::string& path, int64_t offset, int64_t size, std::vector<char>& out,
                          std::string* error)
{
    return ReadRange(path, offset, size, out, error, true);
}

int64_t GetGameFileSize(const std::string& path) { return RegularFileSize(path, true); }

int OpenGameFile(const std::string& path, int flags, std::string* error)
{
    struct stat st;
    return OpenRegular(path, flags, 0666, true, &st, error);
}

namespace {

// The folder part of a path ("." for a bare name) and the name in it.
std::string FolderOf(const std::string& realPath)
{
    const size_t slash = realPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return realPath.substr(0, slash);
}

std::string NameOf(const std::string& realPath)
{
    const size_t slash = realPath.rfind('/');
    return slash == std::string::npos ? realPath : realPath.substr(slash + 1);
}

constexpr unsigned kTemporaryNameAttempts = 100;

std::string RandomTemporaryName(const std::string& realPath, unsigned attempt)
{
    static uint64_t counter = 0;
    uint64_t seed = static_cast<uint64_t>(::getpid()) << 32;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    seed ^= static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^ attempt;
    const uint64_t tag = seed + (++counter) * 0x9E3779B97F4A7C15ull;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(tag & 0xFFFFFFFFFFFFull));
    return realPath + suffix;
}

TemporaryNameSource g_temporaryNames = RandomTemporaryName;

// Creates a new temporary file in the target's folder under a name nobody
// else can have chosen: O_EXCL refuses an existing name (a planted file or a
// symbolic link, even a dangling one), O_NOFOLLOW refuses a link even if one
// appears in between. A name that is taken is skipped for the next one.
int CreateUniqueTemporary(int folder, const std::string& realPath, std::string* temporary)
{
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        *temporary = NameOf(g_temporaryNames(realPath, attempt));
        int fd = ::openat(folder, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EEXIST && errno != ELOOP))
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Everything happens relative to the target's folder, opened once: the
// folder cannot be swapped for a link between the steps.
HRESULT WriteAtomically(const std::string& realPath, const void* data, size_t size, std::string* error,
                        bool inGameFolder)
{
    const std::string name = NameOf(realPath);
    if (name.empty() || name == "." || name == "..") {
        SetErrorText(error, realPath.empty() ? "empty file name" : realPath + " names no file");
        return E_FAIL;
    }
    ScopedFd folder(OpenPath(FolderOf(realPath), O_RDONLY | O_DIRECTORY, 0, inGameFolder));
    if (folder.Get() < 0) {
        SetOpenError(error, "cannot open the folder of", realPath, inGameFolder);
        return E_FAIL;
    }
    // A game file's name is not followed: a link there is refused rather
    // than replaced. The tools' paths follow links as they always did.
    struct stat target;
    const bool targetExists = ::fstatat(folder.Get(), name.c_str(), &target, inGameFolder ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    if (targetExists && S_ISLNK(target.st_mode)) {
        SetErrorText(error, realPath + " is a symbolic link; it is not replaced");
        return E_FAIL;
    }
    if (targetExists && !S_ISREG(target.st_mode)) {
        SetErrorText(error, realPath + " is not a regular file");
        return E_FAIL;
    }

    std::string temporary;
    ScopedFd fd(CreateUniqueTemporary(folder.Get(), realPath, &temporary));
    if (fd.Get() < 0) {
        SetError(error, "cannot create a temporary file beside " + realPath);
        return E_FAIL;
    }
    auto fail = [&](const std::string& what) {
        SetError(error, what);
        if (fd.Get() >= 0)
            fd.Close();
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
        return E_FAIL;
    };
    // A replaced file keeps its permissions.
    if (targetExists && ::fchmod(fd.Get(), target.st_mode & 07777) != 0)
        return fail("cannot set the permissions of " + temporary);
    if (!WriteFully(fd.Get(), static_cast<const char*>(data), size))
        return fail("cannot write " + temporary);
    if (::fsync(fd.Get()) != 0 && errno != EINVAL && errno != EROFS)
        return fail("cannot flush " + temporary);
    if (!fd.Close())
        return fail("cannot close " + temporary);
    if (::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) != 0)
        return fail("cannot replace " + realPath);
    // Makes the rename itself durable: without this a crash can bring back
    // the old directory entry, or none.
    if (::fsync(folder.Get()) != 0 && errno != EINVAL && errno != EROFS) {
        // The new file is in place; only its durability is in doubt.
        SetError(error, "cannot flush the folder of " + realPath);
        return E_FAIL;
    }
    return S_OK;
}

// The folder of a path opened for changing its entries, with the entry's
// name; -1 with the reason when the folder lies outside the game folder.
int OpenEntryFolder(const std::string& path, std::string* name, std::string* error)
{
    *name = NameOf(path);
    if (name->empty() || *name == "." || *name == "..") {
        SetErrorText(error, path + " names no file");
        return -1;
    }
    int folder = OpenInGameFolder(FolderOf(path), O_PATH | O_DIRECTORY);
    if (folder < 0)
        SetOpenError(error, "cannot open the folder of", path, true);
    return folder;
}

} // namespace

TemporaryNameSource SetTemporaryNameSource(TemporaryNameSource source)
{
    TemporaryNameSource previous = g_temporaryNames;
    g_temporaryNames = source ? source : RandomTemporaryName;
    return previous;
}

HRESULT WriteFileAtomically(const std::string& realPath, const void* data, size_t size, std::string* error)
{
    return WriteAtomically(realPath, data, size, error, false);
}

HRESULT WriteGameFileAtomically(const std::string& path, const void* data, size_t size, std::string* error)
{
    return WriteAtomically(path, data, size, error, true);
}

HRESULT RemoveGameFile(const std::string& path, std::string* error)
{
    std::string name;
    ScopedFd folder(OpenEntryFolder(path, &name, error));
    if (folder.Get() < 0)
        return E_FAIL;
    if (::unlinkat(folder.Get(), name.c_str(), 0) == 0)
        return S_OK;
    if (errno == EISDIR && ::unlinkat(folder.Get(), name.c_str(), AT_REMOVEDIR) == 0)
        return S_OK;
    SetError(error, path);
    return E_FAIL;
}

HRESULT RenameGameFile(const std::string& from, const std::string& to, std::string* error)
{
    std::string fromName, toName;
    ScopedFd fromFolder(OpenEntryFolder(from, &fromName, error));
    if (fromFolder.Get() < 0)
        return E_FAIL;
    ScopedFd toFolder(OpenEntryFolder(to, &toName, error));
    if (toFolder.Get() < 0)
        return E_FAIL;
    if (::renameat(fromFolder.Get(), fromName.c_str(), toFolder.Get(), toName.c_str()) != 0) {
        SetError(error, from);
        return E_FAIL;
    }
    return S_OK;
}
