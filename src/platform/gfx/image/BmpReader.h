#pragma once
// BMP, decoded by stb_image once our own checks have passed: a known
// header size, one plane, an uncompressed or bit-field layout of a bit depth
// stb reads, a palette and texel rows that lie inside the data. Always to
// top-down A8R8G8B8.
#include "platform/gfx/image/Image.h"

bool GfxReadBmpHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

// A single-level, single-face image.
bool GfxReadBmp(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
