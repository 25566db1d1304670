#pragma once
// JPG, BMP and PNG decoded through stb_image, always to top-down A8R8G8B8.
#include "platform/gfx/image/Image.h"

// Header only; `format` is the container the caller sniffed.
bool GfxReadStbImageHeader(const uint8_t* data, size_t size, GfxImageFileFormat format,
                           GfxImageHeader* header, std::string* error);

// A single-level, single-face image.
bool GfxReadStbImage(const uint8_t* data, size_t size, GfxImageFileFormat format, GfxImage* image,
                     std::string* error);
