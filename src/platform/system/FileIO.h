#pragma once
// Whole-file reads and atomic writes on real (already resolved) paths.
// Every call is checked; errors come back as E_FAIL with a short reason.
//
// The plain functions take any path (the tools use them). The game folder's
// functions open a relative path without leaving the game folder at any
// component (see GameFolderOpen.h): every file a player's data can name goes
// through them. No named pipe or other file that is not regular is ever
// opened for reading, so none can stop the game in open() or read().
#include "platform/system/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a regular file whole. A folder, a missing file or a short read is
// E_FAIL, and out is then empty.
HRESULT ReadWholeFile(const std::string& realPath, std::vector<char>& out, std::string* error = nullptr);

// Reads size bytes at offset. A short read is E_FAIL and out is then empty.
HRESULT ReadFileRange(const std::string& realPath, int64_t offset, int64_t size, std::vector<char>& out,
                      std::string* error = nullptr);

// Size of a regular file, or -1.
int64_t GetRegularFileSize(const std::string& realPath);

// Writes a new temporary file beside realPath (a unique name, created
// exclusively and never through a symbolic link), flushes it to disk, renames
// it over realPath and flushes the folder. On a failure before the rename the
// temporary file is removed and realPath is untouched. A target that is not
// a regular file is refused.
HRESULT WriteFileAtomically(const std::string& realPath, const void* data, size_t size,
                            std::string* error = nullptr);

// The names WriteFileAtomically tries for its temporary file, one per
// attempt (0, 1, ...) until one can be created; by default random names
// ending in ".tmp" beside the target. Tests install their own to plant
// links at the names; null restores the default. Returns the previous one.
// The same for files of the game folder. A relative path that leads out of
// the folder is refused ("... leads outside the game folder"); so is writing
// over a symbolic link, which would otherwise be replaced by the file.
HRESULT ReadGameFile(const std::string& path, std::vector<char>& out, std::string* error = nullptr);
HRESULT ReadGameFileRange(const std::string& path, int64_t offset, int64_t size, std::vector<char>& out,
                          std::string* error = nullptr);
int64_t GetGameFileSize(const std::string& path);
HRESULT WriteGameFileAtomically(const std::string& path, const void* data, size_t size,
                                std::string* error = nullptr);

// A regular file of the game folder opened with the open(2) flags (O_CREAT
// creates it with mode 0666 less the umask): the descriptor, or -1 with the
// reason. Nothing that is not a regular file is opened, for reading or for
// writing.
int OpenGameFile(const std::string& path, int flags, std::string* error = nullptr);
// Removes a file or an empty folder of the game folder; a symbolic link is
// removed itself, never what it points at.
HRESULT RemoveGameFile(const std::string& path, std::string* error = nullptr);
// Renames within the game folder; both folders must lie inside it.
HRESULT RenameGameFile(const std::string& from, const std::string& to, std::string* error = nullptr);

using TemporaryNameSource = std::string (*)(const std::string& realPath, unsigned attempt);
TemporaryNameSource SetTemporaryNameSource(TemporaryNameSource source);
