#include "platform/system/PathResolver.h"

#include "platform/system/GameFileName.h"

#include <dirent.h>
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

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The entry of folder whose name equals name ignoring case; several such
// entries resolve to the smallest name so the choice does not depend on the
// order the file system lists them in.
bool FindEntryIgnoringCase(const std::string& folder, const std::string& name, std::string* found)
{
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        if (!SameNameIgnoringCase(name, entry->d_name))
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

    std::string real = path[0] == '/' ? "/" : "";
    bool found = true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        std::string candidate = Join(real, StoredFormOfGameName(component));
        if (found && component != ".." && !Exists(candidate)) {
            std::string match;
            if (FindEntryIgnoringCase(real, GameFormOfGameName(component), &match))
                candidate = Join(real, match);
            else
                found = false;
        }
        real = candidate;
        if (found && component == "..")
            found = Exists(real);
    }
    if (real.empty())
        real = ".";
    *exists = found && Exists(real);
    return real;
}

} // namespace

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

bool ResolveExistingPath(const std::string& gamePath, std::string* realPath)
{
    bool exists = false;
    std::string real = Resolve(gamePath, &exists);
    if (realPath)
        *realPath = real;
    return exists;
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

HRESULT CreateGameFolder(const std::string& gamePath)
{
    const std::string real = ResolvePath(gamePath);
    if (real.empty())
        return E_FAIL;
    // Each prefix of the resolved path in turn, from the top.
    for (size_t end = real.find('/', 1);; end = real.find('/', end + 1)) {
        const std::string prefix = real.substr(0, end);
        struct stat st;
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return E_FAIL;
        } else if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return E_FAIL;
        }
        if (end == std::string::npos)
            break;
    }
    struct stat st;
    return ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? S_OK : E_FAIL;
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
