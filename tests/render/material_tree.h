#pragma once
// Fixtures for the material, effect and texture tests: a temporary game
// folder made current for the test (loose files and a pack archive), small
// image files written in memory, a recording device and a log listener.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/ArchiveBuilder.h"
#include "core/Archives.h"
#include "core/MessageLog.h"
#include "platform/gfx/RecordingDevice.h"

namespace material_tree
{

using Bytes = std::vector<uint8_t>;

// A game folder under /tmp, current while the object lives.
class GameFolder
{
public:
    GameFolder()
    {
        static int counter = 0;
        m_root = std::filesystem::temp_directory_path() /
                 ("kovrant_material_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
    }
    ~GameFolder()
    {
        UnmountArchives();
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    // path relative to the folder, "/"-separated.
    void Write(const std::string& path, const Bytes& bytes) const
    {
        const auto full = m_root / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    void Write(const std::string& path, const std::string& text) const { Write(path, Bytes(text.begin(), text.end())); }
    void MakeFolder(const std::string& path) const { std::filesystem::create_directories(m_root / path); }

    // Packs the files as data/game0.dat ("Textures/x.jpg" lands as Data\Textures\x.jpg) and mounts it.
    void MountArchive(const std::vector<std::pair<std::string, Bytes>>& files) const
    {
        CPArchiveBuilder builder("Data");
        for (const auto& [path, bytes] : files)
            ASSERT_TRUE(builder.AddFile(path, bytes.data(), bytes.size()));
        // "Data" and "data" are one folder to the game: use the one that exists.
        const auto folder = std::filesystem::exists(m_root / "Data") ? m_root / "Data" : m_root / "data";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(builder.Save((folder / "game0.dat").string()), S_OK);
        ASSERT_EQ(MountArchives(), S_OK);
    }

    const std::filesystem::path& Root() const { return m_root; }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_previous;
};

// 32-bit TGA, top row first, every texel the same.
inline Bytes Tga(uint32_t width, uint32_t height, uint32_t argb)
{
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
               uint8_t(height >> 8), 32, 0x28};
    for (uint32_t i = 0; i < width * height; ++i) {
        b.push_back(uint8_t(argb));
        b.push_back(uint8_t(argb >> 8));
        b.push_back(uint8_t(argb >> 16));
        b.push_back(uint8_t(argb >> 24));
    }
    return b;
}

inline void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A JPG of one colour (0xRRGGBB).
inline Bytes Jpg(int width, int height, uint32_t rgb)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(uint8_t(rgb >> 16));
        pixels.push_back(uint8_t(rgb >> 8));
        pixels.push_back(uint8_t(rgb));
    }
    Bytes out;
    stbi_write_jpg_to_func(AppendBytes, &out, width, height, 3, pixels.data(), 95);
    return out;
}

// An uncompressed A8R8G8B8 DDS cube map, one level, one colour per face.
inline Bytes CubeDds(uint32_t edge, const uint32_t (&faces)[6])
{
    Bytes b = {'D', 'D', 'S', ' '};
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(v >> (8 * i)));
    };
    u32(124);
    u32(0x1 | 0x2 | 0x4 | 0x1000); // caps, height, width, pixel format
    u32(edge);
    u32(edge);
    u32(edge * 4); // pitch
    u32(0);        // depth
    u32(1);        // mip levels
    for (int i = 0; i < 11; ++i)
        u32(0);
    u32(32);   // pixel format size
    u32(0x41); // RGB with alpha
    u32(0);    // no four-character code
    u32(32);
    u32(0x00FF0000);
    u32(0x0000FF00);
    u32(0x000000FF);
    u32(0xFF000000);
    u32(0x1000 | 0x8); // texture, complex
    u32(0x200 | 0xFC00); // cube map with all six faces
    u32(0);
    u32(0);
    u32(0);
    for (uint32_t face : faces)
        for (uint32_t i = 0; i < edge * edge; ++i)
            u32(face);
    return b;
}

// The first texel of level 0 of a texture (0xAARRGGBB).
inline uint32_t FirstTexel(const GfxBaseTexture* texture, uint32_t face = 0)
{
    const GfxBaseTexture::Level* level = texture ? texture->GetLevel(face, 0) : nullptr;
    if (!level || level->data.size() < 4)
        return 0;
    const uint8_t* p = level->data.data();
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Everything the message log receives while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        GetMessageLog()->SetEchoToStderr(false);
        GetMessageLog()->SetListener([this](int, const std::string& text) { lines.push_back(text); });
    }
    ~LogCapture()
    {
        GetMessageLog()->SetListener({});
        GetMessageLog()->SetEchoToStderr(true);
    }
    // Lines that mention the text.
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    std::vector<std::string> lines;
};

inline GfxRecordingDevice* MakeRecordingDevice()
{
    GfxPresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    return GfxRecordingDevice::Create(nullptr, pp);
}

} // namespace material_tree
