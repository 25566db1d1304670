#include "platform/system/PathResolver.h"

#include "platform/system/GameFileName.h"
#include "platform/system/GameFolderOpen.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace {

// gameName is in the game's code page; the stored name is compared in that
// form too, so Cyrillic letters match regardless of case as well.
bool SameNameIgnoringCase(const std::string& gameName, const char* storedName)
{
    std::string stored = GameFormOfStoredName(storedName);
    if (stored.size() != gameName.size())
        return false;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (FoldGameCase(gameName[i]) != FoldGameCase(stored[i]))
            return false;
    }
    return true;
}

bool Exists(const std::string& realPath)
{
    struct stat st;
    return ::stat(realPath.c_str(), &st) == 0;
}

void Append(std::string& path, const std::string& name)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
}

// The folder a walk has reached, kept open so that the next component is
// looked up in it alone. Closed means there is no such folder (a component
// before was missing or a file).
class WalkedFolder
{
public:
    explicit WalkedFolder(bool fromRoot)
        : m_fd(fromRoot ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD)
    {
    }
    ~WalkedFolder() { Close(); }
    WalkedFolder(const WalkedFolder&) = delete;
    WalkedFolder& operator=(const WalkedFolder&) = delete;

    bool Has(const std::string& name) const
    {
        struct stat st;
        return IsOpen() && ::fstatat(m_fd, name.c_str(), &st, 0) == 0;
    }
    // The entry whose name equals name ignoring case; several such entries
    // resolve to the smallest name so the choice does not depend on the
    // order the file system lists them in.
    bool FindIgnoringCase(const std::string& name, std::string* found) const;
    // Into the entry of that name, links followed as the file system does;
    // false (and closed) when it is no folder.
    bool Enter(const std::string& name)
    {
        const int next = IsOpen() ? ::openat(m_fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
        Close();
        m_fd = next;
        return IsOpen();
    }

private:
    bool IsOpen() const { return m_fd >= 0 || m_fd == AT_FDCWD; }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

// gameName is in the game's code page; the stored names are compared in
// that form too, so Cyrillic letters match regardless of case as well.
bool WalkedFolder::FindIgnoringCase(const std::string& gameName, std::string* found) const
{
    const int listing = IsOpen() ? ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        return false;
    }
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        if (!SameNameIgnoringCase(gameName, entry->d_name))
            continue;
        std::string candidate = entry->d_name;
        if (!any || candidate < *found)
            *found = candidate;
        any = true;
    }
    ::closedir(dir);
    return any;
}

std::string Resolve(const std::string& gamePath, bool* exists)
{
    std::string path = ToPlatformSeparators(gamePath);
    *exists = false;
    if (path.empty())
        return std::string();
    if (GamePathBoundFault(path))
        return path;

    std::string real = path[0] == '/' ? "/" : "";
    WalkedFolder folder(path[0] == '/');
    bool found = true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        std::string name = StoredFormOfGameName(component);
        if (found && component != ".." && !folder.Has(name)) {
            std::string match;
            if (folder.FindIgnoringCase(GameFormOfGameName(component), &match))
                name = match;
            else
                found = false;
        }
        Append(real, name);
        if (found && !folder.Enter(name) && component == "..")
            found = false;
    }
    if (real.empty())
        real.push_back('.');
    // One look at the whole path: it exists only if the file system reaches
    // it as one path too (within its own limits on links and length).
    *exists = found && Exists(real);
    return real;
}

} // namespace

const char* GamePathBoundFault(std::string_view gamePath)
{
    if (gamePath.size() > kMaxGamePathLength)
        return "longer than 1024 characters";
    size_t components = 1;
    for (char c : gamePath)
        components += c == '/' || c == '\\';
    return components > kMaxGamePathComponents ? "more than 64 components" : nullptr;
}

std::string ToPlatformSeparators(const std::string& gamePath)
{
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::string ResolvePath(const std::string& gamePath)
{
    bool exists = false;
    return Resolve(gamePath, &exists);
}

GamePathStatus ResolveGamePath(const std::string& gamePath, std::string* realPath)
{
    bool exists = false;
    std::string real = Resolve(gamePath, &exists);
    if (realPath)
        *realPath = real;
    if (real.empty())
        return GamePathStatus::Missing;
    // The walk above followed links as the file system does; the kernel
    // says whether the place lies inside the game folder.
    if (real[0] != '/') {
        switch (ReachInGameFolder(real)) {
        case GameFolderReach::Outside:
            return GamePathStatus::LeadsOutside;
        case GameFolderReach::Missing:
            return GamePathStatus::Missing;
        case GameFolderReach::Inside:
            break;
        }
    }
    return exists ? GamePathStatus::Exists : GamePathStatus::Missing;
}

bool ResolveExistingPath(const std::string& gamePath, std::string* realPath)
{
    return ResolveGamePath(gamePath, realPath) == GamePathStatus::Exists;
}

bool IsInsideGameFolder(const std::string& gamePath)
{
    const std::string path = ToPlatformSeparators(gamePath);
    if (path.empty() || path[0] == '/')
        return false;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

// Makes sure the folder exists, making it when it does not; a relative one
// never through a link or ".." that leads out of the game folder. The
// folders above it exist already.
bool EnsureFolder(const std::string& folder)
{
    int fd = OpenInGameFolder(folder, O_PATH | O_DIRECTORY);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // A file there (ENOTDIR), or a way out: nothing is made.
    if (errno != ENOENT)
        return false;
    const size_t slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    int parentFd = OpenInGameFolder(parent, O_PATH | O_DIRECTORY);
    if (parentFd < 0)
        return false;
    const std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    const bool made = ::mkdirat(parentFd, name.c_str(), 0777) == 0 || errno == EEXIST;
    ::close(parentFd);
    return made;
}

} // namespace

HRESULT CreateGameFolder(const std::string& gamePath)
{
    const std::string real = ResolvePath(gamePath);
    if (real.empty() || GamePathBoundFault(real))
        return E_FAIL;
    // Each prefix of the resolved path in turn, from the top.
    for (size_t end = real.find('/', 1);; end = real.find('/', end + 1)) {
        if (!EnsureFolder(real.substr(0, end)))
            return E_FAIL;
        if (end == std::string::npos)
            break;
    }
    return S_OK;
}

bool PathExists(const std::string& gamePath) { return ResolveExistingPath(gamePath, nullptr); }

bool IsRegularFile(const std::string& gamePath)
{
    std::string real;
    struct stat st;
    return ResolveExistingPath(gamePath, &real) && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& gamePath)
{
    std::string real;
    struct stat st;
    return ResolveExistingPath(gamePath, &real) && ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
