#pragma once
// Our own BMP reader: the core and info headers (12, 40, 52, 56, 108 or 124
// bytes), 1-, 4- and 8-bit palettes, 16- and 32-bit texels plain or with bit
// fields, 24-bit texels, bottom-up or top-down. Palette indices past the
// stored entries read black. Run-length and embedded
// JPEG or PNG data are refused. Every read is checked against the data's
// length, so a truncated file fails instead of decoding to zeros. Always to
// top-down A8R8G8B8.
#include "platform/gfx/image/Image.h"

bool GfxReadBmpHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

// A single-level, single-face image.
bool GfxReadBmp(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
