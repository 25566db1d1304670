#pragma once
// The TGA files our content tools write: uncompressed 32-bit BGRA with 8
// alpha bits, the top row first, as GfxReadTga reads them back.
#include <cstddef>
#include <cstdint>
#include <vector>

// The whole file of a width x height image given as 0xAARRGGBB texels, top
// row first. An image without texels, or with fewer than width x height,
// gives an empty vector.
std::vector<uint8_t> GfxTgaBytes(int width, int height, const std::vector<uint32_t>& argb);
