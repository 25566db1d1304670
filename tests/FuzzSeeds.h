#pragma once
// The seed corpus of a fuzz target, for the ctest replay: every file of a
// folder, in name order.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::vector<uint8_t>>> LoadFuzzSeeds(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(entry.path().filename().string(),
                           std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}
