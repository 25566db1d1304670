#pragma once
// The lines of "Data\Sounds\Sounds.dat": name; file; mode, split at ";"
// with quotes keeping text whole; comments, blank lines and section lines
// ("[...]") are dropped. A mode that reads "3d" in any letter case makes a
// 3D sound, anything else (nothing included) a 2D sound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SoundTableLine
{
    std::string name;
    std::string file;
    int32_t mode = 0;  // 1 for "3d"
};

std::vector<SoundTableLine> ParseSoundTable(const char* text, size_t size);
