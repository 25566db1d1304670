#pragma once
// Whole-file reads and atomic writes on real (already resolved) paths.
// Every call is checked; errors come back as E_FAIL with a short reason.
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
using TemporaryNameSource = std::string (*)(const std::string& realPath, unsigned attempt);
TemporaryNameSource SetTemporaryNameSource(TemporaryNameSource source);
