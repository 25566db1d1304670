#pragma once
// Opening files of the game folder (the working folder) so that no
// component of a path leads out of it: neither a ".." above the folder nor a
// symbolic link to somewhere else, at any point of the path. Every file a
// player's data names (scripts, levels, saves, layouts) is relative and is
// opened this way. Absolute paths are only ever the game's own (tests and
// tools) and are opened as given.
#include <string>

#include <sys/types.h>

// open(2) for a path of the game folder. A relative path is opened with
// openat2 and RESOLVE_BENEATH where the kernel has it (links that stay
// inside are followed), else component by component without following any
// symbolic link. Returns the descriptor, or -1 with errno set: EXDEV when
// the path leads out of the folder, ELOOP when the walk meets a link.
// O_CLOEXEC is always added.
int OpenInGameFolder(const std::string& path, int flags, mode_t mode = 0);

// True for the errno values by which OpenInGameFolder refuses a path that
// leads out of the game folder.
bool IsLeavingGameFolderError(int error);

// How a path stands: reachable inside the game folder, missing (nothing
// there, or a folder on the way missing), or leading out of it.
enum class GameFolderReach
{
    Inside,
    Missing,
    Outside,
};
// Asks the kernel, without opening the file itself (no named pipe blocks,
// no device wakes). Absolute paths are Inside when they exist.
GameFolderReach ReachInGameFolder(const std::string& path);

// Test seam: true makes every open walk component by component, as on a
// kernel without openat2. Returns the previous setting.
bool ForceComponentWalk(bool force);
