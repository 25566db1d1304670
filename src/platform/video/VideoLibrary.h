#pragma once
// What the video reader and writer share of FFmpeg's libraries.
//
// The libraries (and the hundred more they pull in) are loaded when a video
// is first opened or written, not when the program starts: a race that
// plays no video never maps them. Every call goes through VideoCalls(),
// which only a successful OpenVideoLibrary makes usable.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// The functions the reader and the writer call, each with the library
// (avformat, swscale or swresample, with what they load) that holds it.
#define KOVRANT_VIDEO_CALLS(X)                                                                                        \
    X(av_channel_layout_copy) X(av_channel_layout_default) X(av_channel_layout_uninit) X(av_dict_free)                \
    X(av_dict_set) X(av_find_best_stream) X(av_find_input_format) X(av_frame_alloc) X(av_frame_free)                  \
    X(av_frame_get_buffer) X(av_frame_unref) X(av_free) X(av_freep) X(av_interleaved_write_frame)                     \
    X(av_log_set_level) X(av_malloc) X(av_packet_alloc) X(av_packet_free) X(av_packet_move_ref)                       \
    X(av_packet_rescale_ts) X(av_packet_unref) X(av_read_frame) X(av_seek_frame) X(av_strdup) X(av_strerror)          \
    X(av_write_trailer) X(avcodec_alloc_context3) X(avcodec_find_encoder) X(avcodec_flush_buffers)                    \
    X(avcodec_free_context) X(avcodec_get_name) X(avcodec_open2) X(avcodec_parameters_from_context)                   \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame)         \
    X(avcodec_send_packet) X(avformat_alloc_context) X(avformat_alloc_output_context2) X(avformat_close_input)        \
    X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header)                   \
    X(avio_alloc_context) X(avio_context_free) X(avio_flush) X(swr_alloc_set_opts2) X(swr_convert) X(swr_free)        \
    X(swr_get_out_samples) X(swr_init) X(sws_freeContext) X(sws_getCachedContext) X(sws_scale)

struct VideoLibraryCalls
{
#define KOVRANT_VIDEO_CALL_FIELD(name) decltype(&::name) name = nullptr;
    KOVRANT_VIDEO_CALLS(KOVRANT_VIDEO_CALL_FIELD)
#undef KOVRANT_VIDEO_CALL_FIELD
};

// How libraries are opened, searched and closed: the dynamic linker's own
// calls for the game; tests hand in their own to see every handle closed.
struct DynamicLoader
{
    void* (*open)(const char* file, int flags) = nullptr;
    int (*close)(void* handle) = nullptr;
    void* (*symbol)(void* handle, const char* name) = nullptr;
    char* (*lastError)() = nullptr;
};
// The three libraries, in the order they are opened.
constexpr int kVideoLibraryCount = 3;
extern const char* const kVideoLibraries[kVideoLibraryCount];
// Opens the libraries through the loader and finds every function in them.
// On any failure the libraries opened so far are closed again, *error (may
// be null) has the reason, and *calls is untouched. On success the
// libraries stay open for good.
bool LoadVideoLibraries(const DynamicLoader& loader, VideoLibraryCalls* calls, std::string* error);

// Loads the libraries once (and silences their log: our own reasons are
// reported, and a broken file would otherwise flood standard error). False,
// with the reason in *error (may be null), when they or one of the functions
// cannot be found; every later call says the same.
bool OpenVideoLibrary(std::string* error);
// The functions, after OpenVideoLibrary returned true.
const VideoLibraryCalls& VideoCalls();
// The text of a library error code.
std::string VideoLibraryError(int code);
