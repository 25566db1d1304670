#pragma once
// Our own reader of DirectDraw Surface files: block-compressed (DXT1-5) and
// uncompressed texels described by bit masks (16, 24 and 32 bits, also
// luminance and alpha-only), with their mip chains and the six faces of a
// cube map. Every count and size is checked against the file's length
// before anything is read or allocated.
#include "platform/gfx/image/Image.h"

// True when the data starts with the DDS magic.
bool GfxIsDds(const uint8_t* data, size_t size);

// Reads and checks the header only (sizes, format, levels, faces, and that
// the file is long enough for them).
bool GfxReadDdsHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

// Decodes every face and level to A8R8G8B8.
bool GfxReadDds(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
