#pragma once
// Block-compressed texel formats decoded on the CPU. Each call turns one 4x4
// block into 16 A8R8G8B8 texels, row by row.
#include <cstdint>

constexpr int kGfxDxt1BlockBytes = 8;
constexpr int kGfxDxt35BlockBytes = 16;

// Two 5:6:5 end points and 2-bit indices; when the first end point is not
// greater than the second, index 3 is transparent black.
void GfxDecodeDxt1Block(const uint8_t* block, uint32_t* texels);
// 4-bit explicit alpha per texel, then a four-colour block.
void GfxDecodeDxt3Block(const uint8_t* block, uint32_t* texels);
// Two 8-bit alpha end points with 3-bit indices, then a four-colour block.
void GfxDecodeDxt5Block(const uint8_t* block, uint32_t* texels);

// The 8-bit expansion of a 5:6:5 colour as 0xFFRRGGBB.
uint32_t GfxExpand565(uint16_t colour);
