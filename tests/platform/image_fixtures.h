#pragma once
// Image files made in memory for the image and texture tests: TGA written
// byte by byte (both origins, raw or run-length), DDS headers with any
// texel payload, and JPG/PNG/BMP through stb_image_write.
#include <cstdint>
#include <cstring>
#include <stb_image_write.h>
#include <vector>

namespace fixtures
{

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void PutU32(Bytes& b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}

// argb: width*height texels, top row first. bits 24 or 32.
inline Bytes MakeTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& argb, bool topOrigin, bool rle,
                     int bits = 32)
{
    Bytes b;
    b.push_back(0);                  // id length
    b.push_back(0);                  // no colour map
    b.push_back(rle ? 10 : 2);       // true colour
    for (int i = 0; i < 5; ++i)
        b.push_back(0);              // colour map fields
    PutU16(b, 0);                    // x origin
    PutU16(b, 0);                    // y origin
    PutU16(b, width);
    PutU16(b, height);
    b.push_back(uint8_t(bits));
    b.push_back(uint8_t((bits == 32 ? 8 : 0) | (topOrigin ? 0x20 : 0)));
    auto put = [&](uint32_t c) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        if (bits == 32)
            b.push_back(uint8_t(c >> 24));
    };
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = topOrigin ? row : height - 1 - row;
        const uint32_t* line = &argb[size_t(y) * width];
        if (!rle) {
            for (uint32_t x = 0; x < width; ++x)
                put(line[x]);
            continue;
        }
        // Runs of equal texels as run packets, others as raw packets of one.
        for (uint32_t x = 0; x < width;) {
            uint32_t run = 1;
            while (x + run < width && run < 128 && line[x + run] == line[x])
                ++run;
            if (run > 1) {
                b.push_back(uint8_t(0x80 | (run - 1)));
                put(line[x]);
            } else {
                b.push_back(0);
                put(line[x]);
            }
            x += run;
        }
    }
    return b;
}

struct DdsFormat
{
    uint32_t pfFlags = 0;
    uint32_t fourCC = 0;
    uint32_t bits = 0;
    uint32_t masks[4] = {};
};

constexpr uint32_t kDdsFourCC = 0x4;
constexpr uint32_t kDdsRgb = 0x40;
constexpr uint32_t kDdsAlphaPixels = 0x1;
constexpr uint32_t kDdsLuminance = 0x20000;
constexpr uint32_t kDdsCube = 0x200 | 0xFC00;

inline uint32_t FourCC(const char* s) { return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24; }

inline DdsFormat DxtFormat(const char* name) { return DdsFormat{kDdsFourCC, FourCC(name), 0, {}}; }

inline DdsFormat Argb8888() { return DdsFormat{kDdsRgb | kDdsAlphaPixels, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}; }

// A DDS header followed by `payload` as it stands.
inline Bytes MakeDds(uint32_t width, uint32_t height, uint32_t mips, const DdsFormat& f, uint32_t caps2,
                     const Bytes& payload, uint32_t headerSize = 124)
{
    Bytes b = {'D', 'D', 'S', ' '};
    PutU32(b, headerSize);
    PutU32(b, 0x1007 | (mips > 1 ? 0x20000 : 0)); // caps, height, width, pixel format (+ mip count)
    PutU32(b, height);
    PutU32(b, width);
    PutU32(b, 0);    // pitch
    PutU32(b, 0);    // depth
    PutU32(b, mips);
    for (int i = 0; i < 11; ++i)
        PutU32(b, 0);
    PutU32(b, 32);
    PutU32(b, f.pfFlags);
    PutU32(b, f.fourCC);
    PutU32(b, f.bits);
    for (uint32_t m : f.masks)
        PutU32(b, m);
    PutU32(b, 0x1000 | (mips > 1 ? 0x400008 : 0) | (caps2 ? 0x8 : 0));
    PutU32(b, caps2);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A8R8G8B8 texels as DDS payload bytes (B, G, R, A).
inline void AppendArgb(Bytes& payload, uint32_t texel, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        PutU32(payload, texel);
}

inline void StbSink(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    auto* p = static_cast<uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// rgb: width*height*3 bytes (R, G, B), top row first.
inline Bytes MakeJpg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 95)
{
    Bytes out;
    stbi_write_jpg_to_func(StbSink, &out, width, height, 3, rgb.data(), quality);
    return out;
}

inline Bytes MakePng(int width, int height, int comp, const std::vector<uint8_t>& pixels)
{
    Bytes out;
    stbi_write_png_to_func(StbSink, &out, width, height, comp, pixels.data(), width * comp);
    return out;
}

inline Bytes MakeBmp(int width, int height, const std::vector<uint8_t>& rgb)
{
    Bytes out;
    stbi_write_bmp_to_func(StbSink, &out, width, height, 3, rgb.data());
    return out;
}

// The four-colour 2x2 picture: red, green / blue, white with distinct alphas.
inline std::vector<uint32_t> FourColours()
{
    return {0xFFFF0000u, 0x8000FF00u, 0x400000FFu, 0xFFFFFFFFu};
}

} // namespace fixtures
