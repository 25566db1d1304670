#pragma once
// Our own TGA reader: colour-mapped, true-colour and grey images, raw or
// run-length encoded, with any of the four origins. Every read is checked
// against the data's length, so a truncated file fails instead of decoding
// to zeros.
#include "platform/gfx/image/Image.h"

// Checks the fixed 18-byte header: a known image type, a sane colour map, a
// non-zero size and a bit depth the type allows. TGA has no magic number, so
// this is what tells it from random bytes.
bool GfxLooksLikeTga(const uint8_t* data, size_t size);

bool GfxReadTgaHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error);

bool GfxReadTga(const uint8_t* data, size_t size, GfxImage* image, std::string* error);
