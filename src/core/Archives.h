#pragma once
// The pack archives game<N>.dat of the folder data.
//
// Layout (integers 32-bit little-endian, signed):
//   0      magic 0xAF1627C4
//   4      L, the length of the directory
//   8      the directory (L bytes, scrambled as one buffer)
//   8 + L  the data area: each file's bytes, scrambled on their own
// The directory is one entry, read depth first:
//   int32 name length n, n name bytes, int32 offset (negative for a folder,
//   else relative to the data area), int32 size, int32 child count, then a
//   folder's children. A file's key is the folder names and its own name
//   joined with "\", lower-cased.
#include "platform/system/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

constexpr uint32_t ARCHIVE_MAGIC = 0xAF1627C4u;
// Folders nested deeper than this make an archive invalid.
constexpr int ARCHIVE_MAX_DEPTH = 64;

struct ArchiveEntry
{
    std::string path;   // as stored, "\"-separated, in its stored case
    int64_t offset = 0; // absolute position in the archive file
    int32_t size = 0;
};

struct ArchiveLocation
{
    int64_t offset = 0; // absolute position in the archive file
    int32_t size = 0;
};

class CPPackArchive
{
public:
    std::unordered_map<std::string, ArchiveLocation> index; // lower-case key
    int number = 0;   // N of game<N>.dat
    std::string path; // "Data\" + the file name
};

// Mounts every archive of the folder data, in ascending N (equal N in name
// order). Archives mounted before are dropped first. S_OK, or E_FAIL when an
// archive could not be read or was invalid; an invalid archive contributes
// nothing, the others are mounted all the same.
HRESULT MountArchives();
// Drops every mounted archive (the program never needs it; tests do).
void UnmountArchives();
const std::vector<CPPackArchive>& GetMountedArchives();

// True for names that mount as archives: first four characters exactly
// "game", last three exactly "dat", at least seven characters; *number gets
// the decimal value between them (0 when there is none).
bool IsArchiveName(const std::string& name, int* number);

// The index key of a game path: lower-cased, "/" taken as "\".
std::string ArchiveKey(const std::string& gamePath);

// Reads and checks an archive's directory (realPath: an already resolved
// file). Every field is checked against the directory length and the file
// size; on any inconsistency the result is E_FAIL and entries is empty.
HRESULT ReadArchiveDirectory(const std::string& realPath, std::vector<ArchiveEntry>& entries,
                             std::string* error = nullptr);

// Checks an unscrambled directory of length L from an archive of fileSize
// bytes and lists its files.
HRESULT ParseArchiveDirectory(const char* directory, size_t length, int64_t fileSize,
                              std::vector<ArchiveEntry>& entries, std::string* error = nullptr);

// Loads a file from the mounted archives (lowest N first), unscrambled.
// S_OK from the first archive that delivers it; otherwise E_FAIL and out is
// empty. A copy larger than largest bytes is not read: E_OUTOFMEMORY.
HRESULT LoadFromArchives(const std::string& gamePath, std::vector<char>& out, size_t largest = SIZE_MAX);
