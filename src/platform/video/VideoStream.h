#pragma once
// A video stream: an AVI file (or one in memory) decoded with FFmpeg's
// libraries into pictures for textures and 16-bit PCM for the sound.
//
// The stream is pulled, never pushed: the player asks, once per frame,
// whether a new picture is due at its play time (NextFrameIfDue), copies the
// current picture into the texture it locked (CopyPicture, scaled to fill the
// target whatever the video's own size), and the sound reads the PCM that
// has been decoded so far (ReadSound). Nothing runs on other threads.
//
// Only the AVI container and the codecs of the period are opened (see
// VideoStream.cpp); a size past the limits is refused before anything of
// that size is allocated. Every failure comes back with a reason.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class VideoPixelFormat
{
    BGRA32, // 32-bit words 0xAARRGGBB (alpha 255), the texture format X8R8G8B8 / A8R8G8B8
    RGB565, // 16-bit words rrrrrggggggbbbbb, the texture format R5G6B5
};

// Where a picture goes: pixels of the target, top row first.
struct VideoImage
{
    uint8_t* pixels = nullptr;
    int32_t pitch = 0; // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    VideoPixelFormat format = VideoPixelFormat::BGRA32;
};

struct VideoStreamOptions
{
    // Decode the sound into PCM for ReadSound; off, the sound is skipped.
    bool decodeSound = true;
    // The largest side and area of a picture the stream decodes.
    int32_t maxSide = 4096;
    int64_t maxPixels = int64_t(4096) * 4096;
    // PCM kept for a reader that falls behind: the oldest goes beyond it.
    double maxBufferedSoundSeconds = 4.0;
};

class VideoStream
{
public:
    VideoStream();
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Opens a file by its real path (UTF-8, any length). Closes what was
    // open first. False with the reason in *error (may be null) when the file
    // is missing, not an AVI file, has no video stream, an unsupported codec,
    // a size past the limits, or no picture that decodes; nothing is open
    // then. A successful open has decoded the first picture.
    bool Open(const std::string& realPath, const VideoStreamOptions& options = {}, std::string* error = nullptr);
    // The same over bytes in memory, which must outlive the stream.
    bool OpenMemory(const uint8_t* data, size_t size, const VideoStreamOptions& options = {},
                    std::string* error = nullptr);
    void Close();
    bool IsOpen() const;

    // The size of the pictures (of the first one; later ones are scaled to it).
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // Frames per second as the file states it (0 when it does not).
    double GetFrameRate() const;

    // Decodes up to the last picture due at t seconds from the start. True
    // when that is a picture not handed out before (the first call at any t
    // gives the first picture); pictures passed over are never converted.
    bool NextFrameIfDue(double t);
    // Converts the current picture into the target, scaled to fill it. False
    // without a picture or for a target without pixels.
    bool CopyPicture(const VideoImage& target);
    // Seconds from the start of the current picture (-1 before any).
    double GetPictureTime() const;
    // Pictures handed out by NextFrameIfDue since the open or the rewind.
    int64_t GetPictureCount() const;

    // The end: every picture has been handed out (the sound may still hold PCM).
    bool IsEndOfStream() const;
    // Back to the start; the next NextFrameIfDue gives the first picture again.
    // False when the file cannot be opened again: the stream is closed then.
    bool Rewind();

    // --- sound ---
    bool HasSound() const;
    // Channels (1 or 2) and frames per second of the PCM (0 without sound).
    int32_t GetSoundChannels() const;
    int32_t GetSoundRate() const;
    // Up to frameCount frames (frameCount x channels samples) of PCM into
    // out, decoding ahead as far as needed; fewer only at the end.
    size_t ReadSound(int16_t* out, size_t frameCount);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

// The texture side for a picture side: the smallest power of two greater
// than it, at least 2 (320 gives 512, 256 gives 512), and at most limit (a
// power of two itself).
int32_t VideoTextureSide(int32_t side, int32_t limit);
