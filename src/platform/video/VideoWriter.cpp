#include "platform/video/VideoWriter.h"
#include "platform/video/VideoLibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/system/FileIO.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace
{

constexpr int kAvioBufferSize = 32 * 1024;

// The muxer writes, then seeks back to fill in the header sizes.
struct ByteSink
{
    std::vector<uint8_t>* bytes;
    int64_t position = 0;
};

int WriteCallback(void* opaque, uint8_t* buffer, int size)
{
    auto* sink = static_cast<ByteSink*>(opaque);
    const size_t end = size_t(sink->position) + size_t(size);
    if (sink->bytes->size() < end)
        sink->bytes->resize(end);
    std::memcpy(sink->bytes->data() + sink->position, buffer, size_t(size));
    sink->position = int64_t(end);
    return size;
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* sink = static_cast<ByteSink*>(opaque);
    const int64_t size = int64_t(sink->bytes->size());
    if (whence & AVSEEK_SIZE)
        return size;
    whence &= ~AVSEEK_FORCE;
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sink->position : size;
    if (base + offset < 0)
        return AVERROR(EINVAL);
    sink->position = base + offset;
    return sink->position;
}

// One encoded stream of the file.
struct Track
{
    ~Track() { VideoCalls().avcodec_free_context(&codec); }
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
};

class AviEncoder
{
public:
    ~AviEncoder()
    {
        VideoCalls().av_frame_free(&m_frame);
        VideoCalls().av_packet_free(&m_packet);
        VideoCalls().sws_freeContext(m_scaler);
        if (m_format) {
            if (m_format->pb) {
                VideoCalls().av_freep(&m_format->pb->buffer);
                VideoCalls().avio_context_free(&m_format->pb);
            }
            VideoCalls().avformat_free_context(m_format);
        }
    }

    bool Encode(const VideoWriterSettings& settings, const VideoPictureSource& pictures, const VideoSoundSource& sound,
                std::vector<uint8_t>& out, std::string& error)
    {
        m_settings = settings;
        out.clear();
        m_sink.bytes = &out;
        if (!Begin(error))
            return false;
        std::vector<uint32_t> pixels(size_t(settings.width) * size_t(settings.height));
        int64_t soundWritten = 0;
        for (int32_t frame = 0; frame < settings.frameCount; ++frame) {
            std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
            if (pictures)
                pictures(frame, pixels.data());
            if (!WritePicture(frame, pixels.data(), error))
                return false;
            if (m_sound.codec) {
                const int64_t due = int64_t(frame + 1) * settings.soundRate / settings.framesPerSecond;
                if (!WriteSound(soundWritten, due, sound, error))
                    return false;
                soundWritten = due;
            }
        }
        if (!Drain(m_video, nullptr, error) || (m_sound.codec && !Drain(m_sound, nullptr, error)))
            return false;
        const int trailer = VideoCalls().av_write_trailer(m_format);
        if (trailer < 0) {
            error = "the file cannot be finished (" + VideoLibraryError(trailer) + ")";
            return false;
        }
        VideoCalls().avio_flush(m_format->pb);
        return true;
    }

private:
    bool Begin(std::string& error)
    {
        const VideoWriterSettings& s = m_settings;
        const bool compressed = s.codec != VideoCodec::Raw;
        if (s.width <= 0 || s.height <= 0 || s.width > 4096 || s.height > 4096 ||
            (compressed && (s.width % 2 || s.height % 2)) || s.framesPerSecond <= 0 || s.framesPerSecond > 240 ||
            s.frameCount <= 0 || s.soundRate < 0 || s.soundRate > 192000 ||
            (s.soundRate > 0 && (s.soundChannels < 1 || s.soundChannels > 2))) {
            error = "the video's size, rate or sound is out of range";
            return false;
        }
        if (VideoCalls().avformat_alloc_output_context2(&m_format, nullptr, "avi", nullptr) < 0 || !m_format) {
            error = "the AVI writer is not available";
            return false;
        }
        auto* buffer = static_cast<uint8_t*>(VideoCalls().av_malloc(kAvioBufferSize));
        m_format->pb = buffer ? VideoCalls().avio_alloc_context(buffer, kAvioBufferSize, 1, &m_sink, nullptr, WriteCallback,
                                                   SeekCallback)
                              : nullptr;
        if (!m_format->pb) {
            VideoCalls().av_free(buffer);
            error = "out of memory";
            return false;
        }
        if (!OpenVideo(error) || (s.soundRate > 0 && !OpenSound(error)))
            return false;
        // Keep the header small: a short file needs no room for a long index.
        AVDictionary* options = nullptr;
        VideoCalls().av_dict_set(&options, "reserve_index_space", "32", 0);
        const int header = VideoCalls().avformat_write_header(m_format, &options);
        VideoCalls().av_dict_free(&options);
        if (header < 0) {
            error = "the AVI header cannot be written (" + VideoLibraryError(header) + ")";
            return false;
        }
        m_frame = VideoCalls().av_frame_alloc();
        m_packet = VideoCalls().av_packet_alloc();
        if (!m_frame || !m_packet) {
            error = "out of memory";
            return false;
        }
        return true;
    }

    bool OpenTrack(Track& track, AVCodecID id, std::string& error)
    {
        const AVCodec* encoder = VideoCalls().avcodec_find_encoder(id);
        track.codec = encoder ? VideoCalls().avcodec_alloc_context3(encoder) : nullptr;
        track.stream = VideoCalls().avformat_new_stream(m_format, nullptr);
        if (!track.codec || !track.stream) {
            error = "the encoder " + std::string(VideoCalls().avcodec_get_name(id)) + " is not available";
            return false;
        }
        return true;
    }

    bool FinishTrack(Track& track, std::string& error)
    {
        if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
            track.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int opened = VideoCalls().avcodec_open2(track.codec, track.codec->codec, nullptr);
        if (opened < 0 || VideoCalls().avcodec_parameters_from_context(track.stream->codecpar, track.codec) < 0) {
            error = "the encoder " + std::string(track.codec->codec->name) + " cannot be opened (" +
                    VideoLibraryError(opened) + ")";
            return false;
        }
        track.stream->time_base = track.codec->time_base;
        return true;
    }

    bool OpenVideo(std::string& error)
    {
        const VideoWriterSettings& s = m_settings;
        const AVCodecID id = s.codec == VideoCodec::Mpeg4   ? AV_CODEC_ID_MPEG4
                             : s.codec == VideoCodec::Mjpeg ? AV_CODEC_ID_MJPEG
                                                            : AV_CODEC_ID_RAWVIDEO;
        if (!OpenTrack(m_video, id, error))
            return false;
        AVCodecContext* c = m_video.codec;
        c->width = s.width;
        c->height = s.height;
        c->time_base = AVRational{1, s.framesPerSecond};
        c->framerate = AVRational{s.framesPerSecond, 1};
        c->thread_count = 1;
        c->pix_fmt = s.codec == VideoCodec::Mpeg4   ? AV_PIX_FMT_YUV420P
                     : s.codec == VideoCodec::Mjpeg ? AV_PIX_FMT_YUVJ444P
                                                    : AV_PIX_FMT_BGR24;
        if (s.codec != VideoCodec::Raw) {
            c->gop_size = 12;
            c->max_b_frames = 0;
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = FF_QP2LAMBDA * std::clamp(s.quantiser, 2, 31);
        }
        if (s.codec == VideoCodec::Mjpeg)
            c->color_range = AVCOL_RANGE_JPEG;
        return FinishTrack(m_video, error);
    }

    bool OpenSound(std::string& error)
    {
        if (!OpenTrack(m_sound, AV_CODEC_ID_PCM_S16LE, error))
            return false;
        AVCodecContext* c = m_sound.codec;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        c->sample_rate = m_settings.soundRate;
        VideoCalls().av_channel_layout_default(&c->ch_layout, m_settings.soundChannels);
        c->time_base = AVRational{1, m_settings.soundRate};
        return FinishTrack(m_sound, error);
    }

    bool WritePicture(int32_t index, const uint32_t* pixels, std::string& error)
    {
        AVCodecContext* c = m_video.codec;
        VideoCalls().av_frame_unref(m_frame);
        m_frame->format = c->pix_fmt;
        m_frame->width = c->width;
        m_frame->height = c->height;
        if (VideoCalls().av_frame_get_buffer(m_frame, 0) < 0) {
            error = "out of memory";
            return false;
        }
        m_scaler = VideoCalls().sws_getCachedContext(m_scaler, c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height,
                                        c->pix_fmt, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                        nullptr, nullptr);
        if (!m_scaler) {
            error = "the picture cannot be converted for the encoder";
            return false;
        }
        const uint8_t* source[] = {reinterpret_cast<const uint8_t*>(pixels), nullptr, nullptr, nullptr};
        const int pitch[] = {c->width * 4, 0, 0, 0};
        VideoCalls().sws_scale(m_scaler, source, pitch, 0, c->height, m_frame->data, m_frame->linesize);
        m_frame->pts = index;
        return Drain(m_video, m_frame, error);
    }

    bool WriteSound(int64_t from, int64_t to, const VideoSoundSource& sound, std::string& error)
    {
        AVCodecContext* c = m_sound.codec;
        const int32_t count = int32_t(to - from);
        if (count <= 0)
            return true;
        VideoCalls().av_frame_unref(m_frame);
        m_frame->format = c->sample_fmt;
        m_frame->sample_rate = c->sample_rate;
        m_frame->nb_samples = count;
        if (VideoCalls().av_channel_layout_copy(&m_frame->ch_layout, &c->ch_layout) < 0 || VideoCalls().av_frame_get_buffer(m_frame, 0) < 0) {
            error = "out of memory";
            return false;
        }
        auto* samples = reinterpret_cast<int16_t*>(m_frame->data[0]);
        std::fill_n(samples, size_t(count) * size_t(m_settings.soundChannels), int16_t(0));
        if (sound)
            sound(from, samples, count);
        m_frame->pts = from;
        return Drain(m_sound, m_frame, error);
    }

    // Sends a frame (null: the end) and writes every packet that comes out.
    bool Drain(Track& track, AVFrame* frame, std::string& error)
    {
        const int sent = VideoCalls().avcodec_send_frame(track.codec, frame);
        if (sent < 0) {
            error = "the encoder refused a frame (" + VideoLibraryError(sent) + ")";
            return false;
        }
        for (;;) {
            const int received = VideoCalls().avcodec_receive_packet(track.codec, m_packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0) {
                error = "the encoder failed (" + VideoLibraryError(received) + ")";
                return false;
            }
            VideoCalls().av_packet_rescale_ts(m_packet, track.codec->time_base, track.stream->time_base);
            m_packet->stream_index = track.stream->index;
            const int written = VideoCalls().av_interleaved_write_frame(m_format, m_packet);
            if (written < 0) {
                error = "a packet cannot be written (" + VideoLibraryError(written) + ")";
                return false;
            }
        }
    }

    VideoWriterSettings m_settings;
    ByteSink m_sink;
    AVFormatContext* m_format = nullptr;
    Track m_video, m_sound;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
};

} // namespace

bool EncodeAvi(const VideoWriterSettings& settings, const VideoPictureSource& pictures, const VideoSoundSource& sound,
               std::vector<uint8_t>& out, std::string* error)
{
    std::string reason;
    if (!OpenVideoLibrary(&reason)) {
        out.clear();
        if (error)
            *error = reason;
        return false;
    }
    bool ok;
    {
        AviEncoder encoder;
        ok = encoder.Encode(settings, pictures, sound, out, reason);
    }
    if (!ok) {
        out.clear();
        if (error)
            *error = reason;
    }
    return ok;
}

HRESULT WriteAviFile(const std::string& realPath, const VideoWriterSettings& settings, const VideoPictureSource& pictures,
                     const VideoSoundSource& sound, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!EncodeAvi(settings, pictures, sound, bytes, error))
        return E_FAIL;
    return WriteFileAtomically(realPath, bytes.data(), bytes.size(), error);
}
