#pragma once
// Reads a whole data text file through the file reader (loose file, then the
// archives) and hands out its comment-free, non-empty lines.
#include <string>
#include <vector>

// False (lines left empty) when the file cannot be read.
bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines, bool scrambled = false);
// The same lines from text already in memory.
std::vector<std::string> ReadTextLines(const char* data, size_t size);
