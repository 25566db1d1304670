#pragma once
// Maps the game's paths ("Data\Textures\Road.TGA") to files on a file system
// that tells letter cases apart. "\" becomes "/", and each component is
// matched case-insensitively against what exists, relative to the working
// folder (the game folder) unless the path is absolute. Nothing is cached:
// files may appear and disappear at any time.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/system/Result.h"

// The longest and the deepest path that names anything of the game: its own
// are a few components of a few dozen characters. A longer or deeper path is
// not walked (it resolves as missing) and a script that gives one is refused;
// an io.open of a path of a million components once held the game for 38 s.
constexpr size_t kMaxGamePathLength = 1024;
constexpr size_t kMaxGamePathComponents = 64;
// Why the path is beyond those bounds ("longer than 1024 characters", "more
// than 64 components"), or null when it is within them.
const char* GamePathBoundFault(std::string_view gamePath);

// The game path with every "\" turned into "/".
std::string ToPlatformSeparators(const std::string& gamePath);

// The real path of an existing file or folder. When the path does not exist,
// the best path for creating it: the leading components that exist keep
// their real case, the rest keep the case given. "" for an empty path. The
// work grows with the path's length: each component is looked up in the
// folder the ones before it reached, which stays open.
std::string ResolvePath(const std::string& gamePath);

// Resolves and reports whether the path exists; realPath (optional) gets the
// result of ResolvePath.
bool ResolveExistingPath(const std::string& gamePath, std::string* realPath);

// The same, telling a missing path from one that leads out of the game
// folder (which loaders report as such).
enum class GamePathStatus
{
    Exists,
    Missing,
    LeadsOutside,
};
GamePathStatus ResolveGamePath(const std::string& gamePath, std::string* realPath);

// True when the game path names something inside the game folder: not
// empty, not absolute ("/x", "\x", "C:x") and without a ".." component.
// Data a player may download (scripts) can name files only this way.
bool IsInsideGameFolder(const std::string& gamePath);

// Makes the folder the game path names, and every missing folder above it;
// existing components are matched regardless of case, new ones keep the
// case given. S_OK when the folder exists afterwards; E_FAIL when a
// component is a file, leads out of the game folder (a relative path) or a
// folder cannot be made.
HRESULT CreateGameFolder(const std::string& gamePath);

bool PathExists(const std::string& gamePath);
bool IsRegularFile(const std::string& gamePath);
bool IsDirectory(const std::string& gamePath);
