#pragma once
// PNG through libpng: every colour type and bit depth, interlaced or not,
// always to top-down A8R8G8B8. 16-bit samples keep their high byte; no gamma
// correction is applied. Image data cut short or failing its checksum fails.
#include "platform/gfx/image/Image.h"

bool GfxReadPngHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

// A single-level, single-face image.
bool GfxReadPng(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
