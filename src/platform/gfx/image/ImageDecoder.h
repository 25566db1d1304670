#pragma once
// Images decoded by their content, never by file name: "DDS " is our own
// DDS reader; FF D8 (JPG) goes to libjpeg-turbo, 89 'P' (PNG) to libpng,
// "BM" to our own BMP reader, and anything else is read as TGA (our own
// reader) once its header checks out.
#include "platform/gfx/image/Image.h"

// The container the data holds; false when it is none we read.
bool GfxSniffImageFormat(const uint8_t* data, size_t size, GfxImageFileFormat* format);

// Size, levels, faces and source format, without decoding the texels.
bool GfxReadImageHeader(const void* data, size_t size, GfxImageHeader* header, std::string* error);

// Every face and level the file holds, as A8R8G8B8.
bool GfxDecodeImage(const void* data, size_t size, GfxImage* image, std::string* error);
