#include "platform/system/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    int fd = ::open(realPath.c_str(), O_RDONLY | O_CLOEXEC);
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

    const std::string temporary = realPath + ".tmp";
    ScopedFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        SetError(error, "cannot create " + temporary);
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
    return S_OK;
}
