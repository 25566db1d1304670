#include "platform/system/FileIO.h"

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

int OpenForReading(const std::string& realPath, struct stat* st, std::string* error)
{
    // Non-blocking, so that a named pipe or a device planted at a data
    // file's name is refused below instead of stopping the game in open().
    int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        SetError(error, "cannot open " + realPath);
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        SetError(error, "cannot examine " + realPath);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        SetErrorText(error, realPath + " is not a regular file");
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

HRESULT ReadWholeFile(const std::string& realPath, std::vector<char>& out, std::string* error)
{
    out.clear();
    struct stat st;
    ScopedFd fd(OpenForReading(realPath, &st, error));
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

HRESULT ReadFileRange(const std::string& realPath, int64_t offset, int64_t size, std::vector<char>& out,
                      std::string* error)
{
    out.clear();
    if (offset < 0 || size < 0 || size > std::numeric_limits<int>::max()) {
        SetErrorText(error, "bad range in " + realPath);
        return E_FAIL;
    }
    struct stat st;
    ScopedFd fd(OpenForReading(realPath, &st, error));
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

int64_t GetRegularFileSize(const std::string& realPath)
{
    struct stat st;
    if (::stat(realPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

namespace {

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& realPath)
{
    const size_t slash = realPath.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return realPath.substr(0, slash);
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

// Creates a new temporary file beside realPath under a name nobody else can
// have chosen: O_EXCL refuses an existing name (a planted file or a symbolic
// link, even a dangling one), O_NOFOLLOW refuses a link even if one appears
// in between. A name that is taken is skipped for the next one.
int CreateUniqueTemporary(const std::string& realPath, std::string* temporary)
{
    for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        *temporary = g_temporaryNames(realPath, attempt);
        int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || (errno != EEXIST && errno != ELOOP))
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename itself durable: without this a crash can bring back the
// old directory entry, or none.
bool SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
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
    if (realPath.empty()) {
        SetErrorText(error, "empty file name");
        return E_FAIL;
    }
    struct stat target;
    bool targetExists = ::stat(realPath.c_str(), &target) == 0;
    if (targetExists && !S_ISREG(target.st_mode)) {
        SetErrorText(error, realPath + " is not a regular file");
        return E_FAIL;
    }

    std::string temporary;
    ScopedFd fd(CreateUniqueTemporary(realPath, &temporary));
    if (fd.Get() < 0) {
        SetError(error, "cannot create a temporary file beside " + realPath);
        return E_FAIL;
    }
    auto fail = [&](const std::string& what) {
        SetError(error, what);
        if (fd.Get() >= 0)
            fd.Close();
        ::unlink(temporary.c_str());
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
    if (::rename(temporary.c_str(), realPath.c_str()) != 0)
        return fail("cannot replace " + realPath);
    if (!SyncFolder(FolderOf(realPath))) {
        // The new file is in place; only its durability is in doubt.
        SetError(error, "cannot flush the folder of " + realPath);
        return E_FAIL;
    }
    return S_OK;
}
