#include "platform/gfx/image/PngReader.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace
{

// Ancillary chunks are kept small: a text or profile chunk that inflates to
// megabytes is corrupt for a game texture.
constexpr png_alloc_size_t kMaxChunkBytes = 1 << 20;

// libpng reports a fatal error through png_error, which jumps back to the
// step that called into it. Every step keeps only plain C data between
// setjmp and the library calls, so the jump never skips a C++ destructor.
struct PngSession
{
    png_structp png;
    png_infop info;
    const uint8_t* data;
    size_t size;
    size_t offset;
    // What the file holds, before the conversions change the info struct.
    int colorType;
    bool transparency;
    char message[128];
};

void OnError(png_structp png, png_const_charp text)
{
    auto* session = static_cast<PngSession*>(png_get_error_ptr(png));
    std::strncpy(session->message, text ? text : "error", sizeof session->message - 1);
    session->message[sizeof session->message - 1] = '\0';
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* session = static_cast<PngSession*>(png_get_io_ptr(png));
    if (length > session->size - session->offset)
        png_error(png, "file is truncated");
    std::memcpy(out, session->data + session->offset, length);
    session->offset += length;
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

void EndSession(PngSession* s)
{
    if (s->png)
        png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
    s->png = nullptr;
    s->info = nullptr;
}

bool FailSession(PngSession* s, std::string* error, const char* what)
{
    std::string text = std::string(what) + (s->message[0] ? std::string(": ") + s->message : std::string());
    EndSession(s);
    return Fail(error, text);
}

// Reads the chunks up to the image data and sets the conversions to 8-bit
// B, G, R, A bytes. The session must be ended whatever this returns.
bool ReadInfoStep(PngSession* s, const uint8_t* data, size_t size)
{
    s->data = data;
    s->size = size;
    s->offset = 0;
    s->message[0] = '\0';
    s->info = nullptr;
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, OnError, OnWarning);
    if (!s->png)
        return false;
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    s->info = png_create_info_struct(s->png);
    if (!s->info)
        png_error(s->png, "out of memory");
    png_set_user_limits(s->png, kGfxMaxImageSide, kGfxMaxImageSide);
    png_set_chunk_malloc_max(s->png, kMaxChunkBytes);
    png_set_read_fn(s->png, s, ReadFromMemory);
    png_read_info(s->png, s->info);

    const int colorType = png_get_color_type(s->png, s->info);
    s->colorType = colorType;
    s->transparency = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
    if (png_get_bit_depth(s->png, s->info) == 16)
        png_set_strip_16(s->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(s->png);
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(s->png);
    png_set_expand(s->png); // low bit depths, and tRNS to an alpha channel
    png_set_add_alpha(s->png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s->png);
    png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    if (png_get_rowbytes(s->png, s->info) != size_t(png_get_image_width(s->png, s->info)) * 4)
        png_error(s->png, "unexpected row layout");
    return true;
}

bool ReadRowsStep(PngSession* s, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(s->png)))
        return false;
    png_read_image(s->png, rows);
    return true;
}

bool DescribeImage(PngSession* s, GfxImageHeader* header, std::string* error)
{
    const uint32_t width = png_get_image_width(s->png, s->info);
    const uint32_t height = png_get_image_height(s->png, s->info);
    if (!GfxImageSizeAcceptable(width, height))
        return Fail(error, "image size is zero or too large");
    const bool alpha = (s->colorType & PNG_COLOR_MASK_ALPHA) != 0 || s->transparency;
    const bool grey = (s->colorType & PNG_COLOR_MASK_COLOR) == 0;
    using namespace GfxImageFormatCode;
    GfxImageHeader h;
    h.Width = width;
    h.Height = height;
    h.FileFormat = GFXIFF_PNG;
    h.SourceFormat = grey ? (alpha ? A8L8 : L8) : (alpha ? A8R8G8B8 : X8R8G8B8);
    h.HasAlpha = alpha;
    *header = h;
    return true;
}

} // namespace

bool GfxReadPngHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    PngSession session{};
    if (!data || !ReadInfoStep(&session, data, size))
        return FailSession(&session, error, "PNG header is not valid");
    GfxImageHeader h;
    const bool ok = DescribeImage(&session, &h, error);
    EndSession(&session);
    if (ok && header)
        *header = h;
    return ok;
}

bool GfxReadPng(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    PngSession session{};
    if (!data || !ReadInfoStep(&session, data, size))
        return FailSession(&session, error, "PNG header is not valid");
    GfxImageHeader header;
    if (!DescribeImage(&session, &header, error)) {
        EndSession(&session);
        return false;
    }
    std::vector<uint8_t> bytes(size_t(header.Width) * header.Height * 4);
    std::vector<png_bytep> rows(header.Height);
    for (uint32_t y = 0; y < header.Height; ++y)
        rows[y] = bytes.data() + size_t(y) * header.Width * 4;
    if (!ReadRowsStep(&session, rows.data()))
        return FailSession(&session, error, "PNG data is not valid");
    EndSession(&session);

    GfxImageSurface surface;
    surface.Width = header.Width;
    surface.Height = header.Height;
    surface.Pixels.resize(size_t(header.Width) * header.Height);
    for (size_t i = 0; i < surface.Pixels.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        const uint32_t alpha = header.HasAlpha ? p[3] : 0xFF;
        surface.Pixels[i] = alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    image->Header = header;
    image->Faces.assign(1, {});
    image->Faces[0].push_back(std::move(surface));
    return true;
}
