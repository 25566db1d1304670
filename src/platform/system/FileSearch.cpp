#include "platform/system/FileSearch.h"

#include "platform/system/GameFileName.h"
#include "platform/system/GameFolderOpen.h"
#include "platform/system/PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>

namespace {

char FoldCase(char c) { return FoldGameCase(c); }

// Glob match with backtracking to the last "*": linear in practice and never
// recursive, so long names cannot blow the stack.
bool Match(const std::string& pattern, const std::string& name)
{
    size_t p = 0, n = 0;
    size_t starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool LessIgnoringCase(const FindData& a, const FindData& b)
{
    size_t count = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < count; ++i) {
        char x = FoldCase(a.name[i]), y = FoldCase(b.name[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

} // namespace

bool MatchFilePattern(const std::string& pattern, const std::string& name)
{
    if (Match(pattern, name))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return Match(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::vector<FindData> FindFiles(const std::string& pattern)
{
    std::vector<FindData> found;
    std::string path = ToPlatformSeparators(pattern);
    size_t slash = path.rfind('/');
    std::string folderPart = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string namePattern = GameFormOfGameName(slash == std::string::npos ? path : path.substr(slash + 1));
    if (namePattern.empty())
        return found;

    std::string folder = ".";
    if (!folderPart.empty()) {
        if (!ResolveExistingPath(folderPart, &folder))
            return found;
    }
    const int folderFd = OpenInGameFolder(folder, O_RDONLY | O_DIRECTORY);
    DIR* dir = folderFd >= 0 ? ::fdopendir(folderFd) : nullptr;
    if (!dir) {
        if (folderFd >= 0)
            ::close(folderFd);
        return found;
    }
    while (dirent* entry = ::readdir(dir)) {
        std::string stored = entry->d_name;
        if (stored == "." || stored == "..")
            continue;
        // Names reach the game in its own code page.
        std::string name = GameFormOfStoredName(stored);
        if (!MatchFilePattern(namePattern, name))
            continue;
        std::string full = folder + "/" + stored;
        // A link that leads out of the game folder is not listed: nothing
        // could open it.
        struct stat st;
        if (::fstatat(::dirfd(dir), stored.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            ReachInGameFolder(full) == GameFolderReach::Outside)
            continue;
        FindData data;
        data.name = name;
        data.attributes = FILE_ATTRIBUTE_NORMAL;
        if (::fstatat(::dirfd(dir), stored.c_str(), &st, 0) == 0) {
            if (S_ISDIR(st.st_mode))
                data.attributes = FILE_ATTRIBUTE_DIRECTORY;
            else
                data.size = static_cast<uint64_t>(st.st_size);
        }
        found.push_back(std::move(data));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), LessIgnoringCase);
    return found;
}
