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

// Writes "<realPath>.tmp", flushes it to disk and renames it over realPath.
// On any failure the temporary file is removed and realPath is untouched.
HRESULT WriteFileAtomically(const std::string& realPath, const void* data, size_t size,
                            std::string* error = nullptr);
