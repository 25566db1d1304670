#pragma once
// A decoded image: every face and mip level as 32-bit A8R8G8B8 texels
// (0xAARRGGBB in a uint32_t, the top row first), plus what the file said
// about itself. Every reader produces this, whatever the file format.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The container kinds, numbered as the extension library numbers them.
enum GfxImageFileFormat : uint32_t
{
    GFXIFF_BMP = 0,
    GFXIFF_JPG = 1,
    GFXIFF_TGA = 2,
    GFXIFF_PNG = 3,
    GFXIFF_DDS = 4,
};

struct GfxImageSurface
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    std::vector<uint32_t> Pixels; // Width * Height texels, row by row from the top
};

// What a file says about itself, before any conversion.
struct GfxImageHeader
{
    uint32_t Width = 0;          // size of the top level in the file
    uint32_t Height = 0;
    uint32_t MipLevels = 1;      // levels stored in the file
    uint32_t Faces = 1;          // 6 for a cube map
    uint32_t SourceFormat = 0;   // the file's texel format, as a device format code
    bool HasAlpha = false;       // texels carry meaningful alpha
    GfxImageFileFormat FileFormat = GFXIFF_BMP;
};

struct GfxImage
{
    GfxImageHeader Header;
    // Faces[face][level]; level 0 is the largest. Cube faces in the order
    // +X, -X, +Y, -Y, +Z, -Z.
    std::vector<std::vector<GfxImageSurface>> Faces;
};

// Largest accepted side and total texel count: a header claiming more is
// treated as corrupt rather than allocated.
constexpr uint32_t kGfxMaxImageSide = 8192;
constexpr uint64_t kGfxMaxImageTexels = uint64_t(1) << 26;

// Source format codes the readers report (device format values).
namespace GfxImageFormatCode
{
constexpr uint32_t R8G8B8 = 20;
constexpr uint32_t A8R8G8B8 = 21;
constexpr uint32_t X8R8G8B8 = 22;
constexpr uint32_t R5G6B5 = 23;
constexpr uint32_t X1R5G5B5 = 24;
constexpr uint32_t A1R5G5B5 = 25;
constexpr uint32_t A4R4G4B4 = 26;
constexpr uint32_t A8 = 28;
constexpr uint32_t X4R4G4B4 = 30;
constexpr uint32_t A8B8G8R8 = 32;
constexpr uint32_t X8B8G8R8 = 33;
constexpr uint32_t P8 = 41;
constexpr uint32_t L8 = 50;
constexpr uint32_t A8L8 = 51;
constexpr uint32_t L16 = 81;
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t DXT1 = FourCC('D', 'X', 'T', '1');
constexpr uint32_t DXT2 = FourCC('D', 'X', 'T', '2');
constexpr uint32_t DXT3 = FourCC('D', 'X', 'T', '3');
constexpr uint32_t DXT4 = FourCC('D', 'X', 'T', '4');
constexpr uint32_t DXT5 = FourCC('D', 'X', 'T', '5');
}

// True when a side pair is within the accepted limits.
inline bool GfxImageSizeAcceptable(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= kGfxMaxImageSide && height <= kGfxMaxImageSide &&
           width * height <= kGfxMaxImageTexels;
}
