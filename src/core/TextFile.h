#pragma once
// Reads a whole data text file through the file reader (loose file, then the
// archives) and hands out its comment-free, non-empty lines.
#include <string>
#include <vector>

// False (lines left empty) when the file cannot be read.
bool ReadTextFileLines(const std::string& path, std::vector<std::string>& lines, bool scrambled = false);
// The same lines from text already in memory.
std::vector<std::string> ReadTextLines(const char* data, size_t size);

// The same lines with the number (from 1) each has in the file, for readers
// that name the line of a bad entry.
struct NumberedTextLine
{
    int number = 0;
    std::string text;
};
std::vector<NumberedTextLine> ReadNumberedTextLines(const char* data, size_t size);
