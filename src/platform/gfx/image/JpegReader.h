#pragma once
// JPEG through libjpeg-turbo (baseline, progressive, grey, YCbCr and Adobe
// CMYK), always to top-down A8R8G8B8. A file that ends early or whose
// entropy data is cut short fails rather than decoding to filler.
#include "platform/gfx/image/Image.h"

bool GfxReadJpegHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

// A single-level, single-face image.
bool GfxReadJpeg(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
