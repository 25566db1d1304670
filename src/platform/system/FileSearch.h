#pragma once
// File search with "*" and "?" patterns, matched regardless of letter case.
// The pattern may start with a folder part ("Data\Levels\*.lvl"), which goes
// through the path resolver. Results are plain names without folder.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct FindData
{
    std::string name;        // the entry's name as stored, without folder
    uint32_t attributes = 0; // FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL
    uint64_t size = 0;       // bytes, 0 for a folder
};

// True when name matches the pattern ("*" any run, "?" one character),
// ignoring ASCII letter case. As on the original platform, a pattern ending
// in ".*" also matches names without any dot ("*.*" matches everything).
bool MatchFilePattern(const std::string& pattern, const std::string& name);

// Every entry of the pattern's folder that matches, sorted by name ignoring
// case. "." and ".." are never listed. A missing folder gives no entries.
std::vector<FindData> FindFiles(const std::string& pattern);
