#pragma once
// A game folder for a benchmark: a scratch folder, current while the object
// lives, holding the shipped effect files it names and the textures the
// benchmark writes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

class BenchGameFolder
{
public:
    BenchGameFolder(const std::string& name, std::initializer_list<const char*> effects)
    {
        m_root = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Data" / "Effects");
        std::filesystem::create_directories(m_root / "Data" / "Textures");
        const std::filesystem::path shipped = std::filesystem::path(KOVRANT_SOURCE_DIR) / "content/Data/Effects";
        for (const char* effect : effects)
            std::filesystem::copy_file(shipped / effect, m_root / "Data" / "Effects" / effect);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
    }
    ~BenchGameFolder()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    BenchGameFolder(const BenchGameFolder&) = delete;
    BenchGameFolder& operator=(const BenchGameFolder&) = delete;

    // A 32-bit TGA of Data\Textures, top row first.
    void WriteTexture(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) const
    {
        std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, char(width), char(width >> 8), char(height),
                         char(height >> 8), 32, 0x28};
        for (uint32_t p : pixels)
            for (int k = 0; k < 4; ++k)
                b.push_back(char(p >> (8 * k)));
        std::ofstream(m_root / "Data" / "Textures" / name, std::ios::binary) << b;
    }

private:
    std::filesystem::path m_root, m_previous;
};
