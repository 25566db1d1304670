#include "platform/gfx/image/JpegReader.h"

#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace
{

// A progressive file may hold any number of scans, each a full pass over the
// image; real files have about ten. More is treated as corrupt, so a small
// hostile file cannot keep the decoder busy for minutes.
constexpr int kMaxScans = 100;

// libjpeg reports a fatal error by calling error_exit, which must not
// return. It jumps back to the step that started the call. Every step keeps
// only plain C data between setjmp and the calls into the library, so the
// jump never skips a C++ destructor.
struct JpegSession
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool created;
};

[[noreturn]] void OnFatalError(j_common_ptr common)
{
    auto* session = static_cast<JpegSession*>(common->client_data);
    common->err->format_message(common, session->message);
    std::longjmp(session->jump, 1);
}

// A file cut short, or entropy data that runs into a marker, is reported by
// libjpeg as a warning and the rest of the image filled in; here it fails.
void OnMessage(j_common_ptr common, int level)
{
    if (level >= 0)
        return; // trace messages
    const int code = common->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC)
        OnFatalError(common);
}

void OnProgress(j_common_ptr common)
{
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaxScans) {
        auto* session = static_cast<JpegSession*>(common->client_data);
        std::snprintf(session->message, sizeof session->message, "more than %d scans", kMaxScans);
        std::longjmp(session->jump, 1);
    }
}

// Reads the markers up to the first scan. The session must be destroyed
// with EndSession whatever this returns.
bool ReadHeaderStep(JpegSession* s, const uint8_t* data, size_t size)
{
    s->created = false;
    s->message[0] = '\0';
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = OnFatalError;
    s->errors.emit_message = OnMessage;
    s->info.client_data = s;
    if (setjmp(s->jump))
        return false;
    jpeg_create_decompress(&s->info);
    s->created = true;
    s->progress.progress_monitor = OnProgress;
    s->info.progress = &s->progress;
    jpeg_mem_src(&s->info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&s->info, TRUE);
    return true;
}

// Decodes every row into out (width * height texels of 4 bytes, in the
// order the output colour space gives).
bool DecodeStep(JpegSession* s, uint8_t* out, size_t rowBytes)
{
    if (setjmp(s->jump))
        return false;
    jpeg_start_decompress(&s->info);
    while (s->info.output_scanline < s->info.output_height) {
        JSAMPROW row = out + size_t(s->info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&s->info, &row, 1);
    }
    jpeg_finish_decompress(&s->info);
    return true;
}

void EndSession(JpegSession* s)
{
    if (s->created)
        jpeg_destroy_decompress(&s->info);
    s->created = false;
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool FailSession(JpegSession* s, std::string* error, const char* what)
{
    std::string text = std::string(what) + (s->message[0] ? std::string(": ") + s->message : std::string());
    EndSession(s);
    return Fail(error, text);
}

bool IsCmyk(const JpegSession& s)
{
    return s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK;
}

// Fills the header from the markers read; false for a size out of range.
bool DescribeImage(const JpegSession& s, GfxImageHeader* header, std::string* error)
{
    if (!GfxImageSizeAcceptable(s.info.image_width, s.info.image_height))
        return Fail(error, "image size is zero or too large");
    GfxImageHeader h;
    h.Width = s.info.image_width;
    h.Height = s.info.image_height;
    h.FileFormat = GFXIFF_JPG;
    h.SourceFormat = s.info.num_components == 1 ? GfxImageFormatCode::L8 : GfxImageFormatCode::X8R8G8B8;
    h.HasAlpha = false;
    *header = h;
    return true;
}

} // namespace

bool GfxReadJpegHeader(const uint8_t* data, size_t size, GfxImageHeader* header, std::string* error)
{
    JpegSession session;
    if (!data || !ReadHeaderStep(&session, data, size))
        return FailSession(&session, error, "JPEG header is not valid");
    GfxImageHeader h;
    const bool ok = DescribeImage(session, &h, error);
    EndSession(&session);
    if (ok && header)
        *header = h;
    return ok;
}

bool GfxReadJpeg(const uint8_t* data, size_t size, GfxImage* image, std::string* error)
{
    JpegSession session;
    if (!data || !ReadHeaderStep(&session, data, size))
        return FailSession(&session, error, "JPEG header is not valid");
    GfxImageHeader header;
    if (!DescribeImage(session, &header, error)) {
        EndSession(&session);
        return false;
    }
    // libjpeg-turbo writes B, G, R, A bytes directly; CMYK has no such
    // conversion and is turned into RGB below.
    const bool cmyk = IsCmyk(session);
    session.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    session.info.dct_method = JDCT_ISLOW;

    GfxImageSurface surface;
    surface.Width = header.Width;
    surface.Height = header.Height;
    std::vector<uint8_t> bytes(size_t(header.Width) * header.Height * 4);
    if (!DecodeStep(&session, bytes.data(), size_t(header.Width) * 4))
        return FailSession(&session, error, "JPEG data is not valid");
    // An Adobe CMYK file stores its channels inverted.
    const bool inverted = cmyk && session.info.saw_Adobe_marker;
    EndSession(&session);

    surface.Pixels.resize(size_t(header.Width) * header.Height);
    for (size_t i = 0; i < surface.Pixels.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        uint32_t r, g, b;
        if (cmyk) {
            uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
            if (!inverted) {
                c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            }
            r = (c * k + 127) / 255;
            g = (m * k + 127) / 255;
            b = (y * k + 127) / 255;
        } else {
            b = p[0], g = p[1], r = p[2];
        }
        surface.Pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    image->Header = header;
    image->Faces.assign(1, {});
    image->Faces[0].push_back(std::move(surface));
    return true;
}
