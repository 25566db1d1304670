#pragma once
// Mip chains built on the CPU for images whose file holds fewer levels than
// asked for: each level is a 2x2 box average of the one above (the last row
// or column of an odd size is averaged with itself).
#include "platform/gfx/image/Image.h"

// Number of levels of a full chain down to 1x1.
uint32_t GfxFullMipCount(uint32_t width, uint32_t height);

// The level below `source`: half the size (at least 1 texel a side).
GfxImageSurface GfxBuildNextMip(const GfxImageSurface& source);

// Grows `levels` (which holds at least the top level) to `wanted` levels,
// capped at the full chain, and trims it when it holds more.
void GfxCompleteMipChain(std::vector<GfxImageSurface>& levels, uint32_t wanted);
