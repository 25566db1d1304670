#include "platform/video/VideoStream.h"
#include "platform/video/VideoLibrary.h"
#include "platform/system/GameFolderOpen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace
{

// The container and the codecs of the period that AVI files carry. Nothing
// else is opened: every other demuxer and decoder of the library stays out
// of reach of a file a player may have downloaded.
constexpr const char* kContainer = "avi";
constexpr std::string_view kVideoDecoders[] = {
    "mpeg4", "msmpeg4v1", "msmpeg4v2", "msmpeg4", "h263", "mjpeg", "cinepak", "msvideo1", "msrle",
    "rawvideo", "indeo3", "indeo5", "huffyuv", "mpeg1video", "mpeg2video", "wmv1", "wmv2", "tscc",
};
constexpr std::string_view kSoundDecoders[] = {
    "pcm_s16le", "pcm_u8", "adpcm_ms", "adpcm_ima_wav", "mp2", "mp2float", "mp3", "mp3float", "gsm_ms",
};
// The demuxer and the decoders are told the same list.
constexpr const char* kCodecList = "mpeg4,msmpeg4v1,msmpeg4v2,msmpeg4,h263,mjpeg,cinepak,msvideo1,msrle,rawvideo,"
                                   "indeo3,indeo5,huffyuv,mpeg1video,mpeg2video,wmv1,wmv2,tscc,pcm_s16le,pcm_u8,"
                                   "adpcm_ms,adpcm_ima_wav,mp2,mp2float,mp3,mp3float,gsm_ms";

// Video packets held while the sound reads ahead of the pictures.
constexpr size_t kMaxQueuedVideoPackets = 512;
// Broken packets in a row after which the stream counts as ended.
constexpr int kMaxDecodeErrorsInARow = 64;
constexpr int kAvioBufferSize = 32 * 1024;

template <size_t N> bool Listed(const std::string_view (&list)[N], const char* name)
{
    return name && std::find(std::begin(list), std::end(list), std::string_view(name)) != std::end(list);
}

// The bytes the demuxer reads: a file or a block of memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual int Read(uint8_t* buffer, int size) = 0;
    // whence: SEEK_SET, SEEK_CUR, SEEK_END. The new position or -1.
    virtual int64_t Seek(int64_t offset, int whence) = 0;
    virtual int64_t Size() const = 0;
};

class MemorySource : public ByteSource
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(int64_t(size)) {}
    int Read(uint8_t* buffer, int size) override
    {
        const int64_t n = std::min<int64_t>(size, m_size - m_position);
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(buffer, m_data + m_position, size_t(n));
        m_position += n;
        return int(n);
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_position : m_size;
        if (offset > 0 ? base > INT64_MAX - offset : base < INT64_MIN - offset)
            return -1;
        const int64_t to = base + offset;
        if (to < 0 || to > m_size)
            return -1;
        m_position = to;
        return to;
    }
    int64_t Size() const override { return m_size; }

private:
    const uint8_t* m_data;
    int64_t m_size;
    int64_t m_position = 0;
};

class FileSource : public ByteSource
{
public:
    ~FileSource() override
    {
        if (m_file)
            std::fclose(m_file);
    }
    bool Open(const std::string& realPath, std::string* error)
    {
        // Opened without waiting, so a named pipe at the name is refused
        // instead of stopping the game; only a regular file is read, and a
        // game path never through a link that leads out of the game folder.
        const int fd = OpenInGameFolder(realPath, O_RDONLY | O_NONBLOCK);
        if (fd < 0) {
            *error = errno == ENOENT                     ? "the file does not exist"
                     : IsLeavingGameFolderError(errno) ? "it leads outside the game folder"
                                                       : "the file cannot be opened for reading";
            return false;
        }
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            *error = "it is not a regular file";
            return false;
        }
        m_file = ::fdopen(fd, "rb");
        if (!m_file) {
            ::close(fd);
            *error = "the file cannot be opened for reading";
            return false;
        }
        m_size = int64_t(info.st_size);
        return true;
    }
    int Read(uint8_t* buffer, int size) override
    {
        const size_t n = std::fread(buffer, 1, size_t(size), m_file);
        return n == 0 ? AVERROR_EOF : int(n);
    }
    int64_t Seek(int64_t offset, int whence) override
    {
        if (fseeko(m_file, off_t(offset), whence) != 0)
            return -1;
        return int64_t(ftello(m_file));
    }
    int64_t Size() const override { return m_size; }

private:
    std::FILE* m_file = nullptr;
    int64_t m_size = 0;
};

int ReadCallback(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<ByteSource*>(opaque)->Read(buffer, size);
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->Size();
    const int64_t to = source->Seek(offset, whence & ~AVSEEK_FORCE);
    return to < 0 ? AVERROR(EINVAL) : to;
}

struct PacketDeleter {
    void operator()(AVPacket* p) const { VideoCalls().av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

} // namespace

struct VideoStream::Impl
{
    ~Impl() { CloseDemuxer(); }

    // --- open and close ---
    bool OpenDemuxer(std::string* error);
    void CloseDemuxer();
    bool OpenVideoDecoder(std::string* error);
    void OpenSoundDecoder();
    void ResetPlayState();
    bool SeekToStart();

    // --- decoding ---
    bool ReadPacket();
    bool DecodeNextPicture();
    void DecodeSoundPacket(AVPacket* packet);
    void AppendSound(const AVFrame* frame);
    double PictureTime(const AVFrame* frame);

    std::unique_ptr<ByteSource> source;
    VideoStreamOptions options;

    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    int videoIndex = -1;
    int soundIndex = -1;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // What the resampler was made for.
    int resamplerRate = 0, resamplerFormat = -1, resamplerChannels = 0;

    std::deque<PacketPtr> videoPackets;
    bool demuxEnded = false;
    bool videoFlushed = false;
    bool noMorePictures = false;

    AVFrame* current = nullptr;
    AVFrame* pending = nullptr;
    bool havePending = false;
    bool haveCurrent = false;
    double currentTime = -1.0;
    double pendingTime = 0.0;
    double lastTime = -1.0;
    int64_t firstTimestamp = AV_NOPTS_VALUE;
    int64_t decodedPictures = 0;
    int64_t pictureCount = 0;

    int32_t width = 0, height = 0;
    double frameRate = 0.0;

    int32_t soundChannels = 0;
    int32_t soundRate = 0;
    std::vector<int16_t> pcm; // interleaved, from pcmStart on
    size_t pcmStart = 0;
    std::vector<int16_t> scratch;
    std::vector<uint8_t> pictureScratch;
};

// ---------------------------------------------------------------------------
// Open and close.

bool VideoStream::Impl::OpenDemuxer(std::string* error)
{
    if (source->Seek(0, SEEK_SET) != 0) {
        *error = "the file cannot be read from its start";
        return false;
    }
    auto* buffer = static_cast<uint8_t*>(VideoCalls().av_malloc(kAvioBufferSize));
    if (!buffer) {
        *error = "out of memory";
        return false;
    }
    io = VideoCalls().avio_alloc_context(buffer, kAvioBufferSize, 0, source.get(), ReadCallback, nullptr, SeekCallback);
    if (!io) {
        VideoCalls().av_free(buffer);
        *error = "out of memory";
        return false;
    }
    format = VideoCalls().avformat_alloc_context();
    if (!format) {
        *error = "out of memory";
        return false;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->format_whitelist = VideoCalls().av_strdup(kContainer);
    format->codec_whitelist = VideoCalls().av_strdup(kCodecList);
    const AVInputFormat* avi = VideoCalls().av_find_input_format(kContainer);
    const int opened = VideoCalls().avformat_open_input(&format, nullptr, avi, nullptr);
    if (opened < 0) {
        // The context is freed by the failed open; the reader is ours.
        format = nullptr;
        *error = "it is not an AVI file that can be read (" + VideoLibraryError(opened) + ")";
        return false;
    }
    packet = VideoCalls().av_packet_alloc();
    current = VideoCalls().av_frame_alloc();
    pending = VideoCalls().av_frame_alloc();
    if (!packet || !current || !pending) {
        *error = "out of memory";
        return false;
    }
    return true;
}

void VideoStream::Impl::CloseDemuxer()
{
    videoPackets.clear();
    VideoCalls().av_frame_free(&current);
    VideoCalls().av_frame_free(&pending);
    VideoCalls().av_packet_free(&packet);
    VideoCalls().avcodec_free_context(&video);
    VideoCalls().avcodec_free_context(&sound);
    VideoCalls().sws_freeContext(scaler);
    scaler = nullptr;
    VideoCalls().swr_free(&resampler);
    resamplerRate = resamplerChannels = 0;
    resamplerFormat = -1;
    if (format)
        VideoCalls().avformat_close_input(&format);
    if (io) {
        VideoCalls().av_freep(&io->buffer);
        VideoCalls().avio_context_free(&io);
    }
    videoIndex = soundIndex = -1;
    ResetPlayState();
}

void VideoStream::Impl::ResetPlayState()
{
    demuxEnded = videoFlushed = noMorePictures = false;
    havePending = haveCurrent = false;
    currentTime = lastTime = -1.0;
    pendingTime = 0.0;
    firstTimestamp = AV_NOPTS_VALUE;
    decodedPictures = pictureCount = 0;
    pcm.clear();
    pcmStart = 0;
}

bool VideoStream::Impl::SeekToStart()
{
    const AVStream* stream = format->streams[videoIndex];
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    if (VideoCalls().av_seek_frame(format, videoIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    VideoCalls().avcodec_flush_buffers(video);
    if (sound)
        VideoCalls().avcodec_flush_buffers(sound);
    videoPackets.clear();
    ResetPlayState();
    if (!DecodeNextPicture())
        return false;
    havePending = true;
    return true;
}

bool VideoStream::Impl::OpenVideoDecoder(std::string* error)
{
    const AVCodec* decoder = nullptr;
    videoIndex = VideoCalls().av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (videoIndex < 0) {
        *error = videoIndex == AVERROR_DECODER_NOT_FOUND ? "its video codec is not known"
                                                          : "it has no video stream";
        return false;
    }
    if (!Listed(kVideoDecoders, decoder->name)) {
        *error = std::string("its video codec \"") + decoder->name + "\" is not one that is played";
        return false;
    }
    const AVStream* stream = format->streams[videoIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->width < 0 || parameters->height < 0 || parameters->width > options.maxSide || parameters->height > options.maxSide ||
        int64_t(parameters->width) * parameters->height > options.maxPixels) {
        *error = "its pictures (" + std::to_string(parameters->width) + " x " + std::to_string(parameters->height) +
                 ") are larger than " + std::to_string(options.maxSide) + " on a side";
        return false;
    }
    video = VideoCalls().avcodec_alloc_context3(decoder);
    if (!video || VideoCalls().avcodec_parameters_to_context(video, parameters) < 0) {
        *error = "its video decoder cannot be set up";
        return false;
    }
    video->thread_count = 1;
    video->max_pixels = options.maxPixels;
    const int opened = VideoCalls().avcodec_open2(video, decoder, nullptr);
    if (opened < 0) {
        *error = "its video decoder cannot be opened (" + VideoLibraryError(opened) + ")";
        return false;
    }
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
    if (!std::isfinite(frameRate) || frameRate < 0.0 || frameRate > 1000.0)
        frameRate = 0.0;
    return true;
}

void VideoStream::Impl::OpenSoundDecoder()
{
    soundIndex = -1;
    soundChannels = soundRate = 0;
    if (!options.decodeSound)
        return;
    const AVCodec* decoder = nullptr;
    const int index = VideoCalls().av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, &decoder, 0);
    if (index < 0 || !Listed(kSoundDecoders, decoder->name))
        return;
    AVCodecContext* context = VideoCalls().avcodec_alloc_context3(decoder);
    if (!context || VideoCalls().avcodec_parameters_to_context(context, format->streams[index]->codecpar) < 0) {
        VideoCalls().avcodec_free_context(&context);
        return;
    }
    context->thread_count = 1;
    if (VideoCalls().avcodec_open2(context, decoder, nullptr) < 0) {
        VideoCalls().avcodec_free_context(&context);
        return;
    }
    const int channels = context->ch_layout.nb_channels;
    if (channels < 1 || context->sample_rate < 4000 || context->sample_rate > 192000) {
        VideoCalls().avcodec_free_context(&context);
        return;
    }
    sound = context;
    soundIndex = index;
    soundChannels = std::min(channels, 2);
    soundRate = context->sample_rate;
}

// ---------------------------------------------------------------------------
// Decoding.

bool VideoStream::Impl::ReadPacket()
{
    if (demuxEnded)
        return false;
    const int read = VideoCalls().av_read_frame(format, packet);
    if (read < 0) {
        demuxEnded = true;
        return false;
    }
    if (packet->stream_index == videoIndex) {
        PacketPtr held(VideoCalls().av_packet_alloc());
        if (held) {
            VideoCalls().av_packet_move_ref(held.get(), packet);
            videoPackets.push_back(std::move(held));
        }
    } else if (packet->stream_index == soundIndex && sound) {
        DecodeSoundPacket(packet);
    }
    VideoCalls().av_packet_unref(packet);
    return true;
}

bool VideoStream::Impl::DecodeNextPicture()
{
    int errorsInARow = 0;
    for (;;) {
        const int received = VideoCalls().avcodec_receive_frame(video, pending);
        if (received == 0) {
            if (pending->width <= 0 || pending->height <= 0 || pending->width > options.maxSide ||
                pending->height > options.maxSide) {
                VideoCalls().av_frame_unref(pending);
                if (++errorsInARow > kMaxDecodeErrorsInARow)
                    return false;
                continue;
            }
            pendingTime = PictureTime(pending);
            return true;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN)) {
            // A picture that failed to decode; the next packet may be whole.
            if (++errorsInARow > kMaxDecodeErrorsInARow)
                return false;
            continue;
        }
        // The decoder wants more input.
        if (videoPackets.empty() && !demuxEnded) {
            ReadPacket();
            continue;
        }
        if (!videoPackets.empty()) {
            PacketPtr next = std::move(videoPackets.front());
            videoPackets.pop_front();
            const int sent = VideoCalls().avcodec_send_packet(video, next.get());
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++errorsInARow > kMaxDecodeErrorsInARow)
                return false;
            continue;
        }
        if (videoFlushed)
            return false;
        // The file is read whole: drain the pictures the decoder still holds.
        videoFlushed = true;
        VideoCalls().avcodec_send_packet(video, nullptr);
    }
}

double VideoStream::Impl::PictureTime(const AVFrame* frame)
{
    const AVRational base = format->streams[videoIndex]->time_base;
    const int64_t stamp = frame->best_effort_timestamp;
    double t;
    if (stamp != AV_NOPTS_VALUE && base.num > 0 && base.den > 0) {
        if (firstTimestamp == AV_NOPTS_VALUE)
            firstTimestamp = stamp;
        t = double(stamp - firstTimestamp) * av_q2d(base);
    } else {
        t = frameRate > 0.0 ? double(decodedPictures) / frameRate : lastTime + 1.0 / 25.0;
    }
    // Pictures never go back in time, and a wild stamp cannot stall the play.
    if (!std::isfinite(t) || t < lastTime)
        t = std::max(lastTime, 0.0);
    if (lastTime >= 0.0 && t > lastTime + 10.0)
        t = lastTime + 10.0;
    lastTime = std::max(t, 0.0);
    ++decodedPictures;
    return lastTime;
}

void VideoStream::Impl::DecodeSoundPacket(AVPacket* input)
{
    if (VideoCalls().avcodec_send_packet(sound, input) < 0)
        return;
    AVFrame* frame = VideoCalls().av_frame_alloc();
    if (!frame)
        return;
    while (VideoCalls().avcodec_receive_frame(sound, frame) == 0) {
        AppendSound(frame);
        VideoCalls().av_frame_unref(frame);
    }
    VideoCalls().av_frame_free(&frame);
}

void VideoStream::Impl::AppendSound(const AVFrame* frame)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return;
    if (!resampler || resamplerRate != frame->sample_rate || resamplerFormat != frame->format ||
        resamplerChannels != frame->ch_layout.nb_channels) {
        VideoCalls().swr_free(&resampler);
        AVChannelLayout in;
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            VideoCalls().av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        else if (VideoCalls().av_channel_layout_copy(&in, &frame->ch_layout) < 0)
            return;
        AVChannelLayout out;
        VideoCalls().av_channel_layout_default(&out, soundChannels);
        const int made = VideoCalls().swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, soundRate, &in,
                                             AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        VideoCalls().av_channel_layout_uninit(&in);
        VideoCalls().av_channel_layout_uninit(&out);
        if (made < 0 || VideoCalls().swr_init(resampler) < 0) {
            VideoCalls().swr_free(&resampler);
            return;
        }
        resamplerRate = frame->sample_rate;
        resamplerFormat = frame->format;
        resamplerChannels = frame->ch_layout.nb_channels;
    }
    const int room = VideoCalls().swr_get_out_samples(resampler, frame->nb_samples);
    if (room <= 0)
        return;
    scratch.resize(size_t(room) * size_t(soundChannels));
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(scratch.data())};
    const int converted = VideoCalls().swr_convert(resampler, out, room, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted <= 0)
        return;
    pcm.insert(pcm.end(), scratch.begin(), scratch.begin() + ptrdiff_t(converted) * soundChannels);

    // A reader that falls behind loses the oldest sound, never the memory.
    const size_t limit = size_t(std::max(0.0, options.maxBufferedSoundSeconds) * soundRate) * size_t(soundChannels);
    if (pcm.size() - pcmStart > limit) {
        size_t drop = pcm.size() - pcmStart - limit;
        drop -= drop % size_t(soundChannels);
        pcmStart += drop;
    }
    if (pcmStart > pcm.size() / 2) {
        pcm.erase(pcm.begin(), pcm.begin() + ptrdiff_t(pcmStart));
        pcmStart = 0;
    }
}

// ---------------------------------------------------------------------------

VideoStream::VideoStream() = default;
VideoStream::~VideoStream() = default;

namespace
{
bool OpenFrom(std::unique_ptr<VideoStream::Impl>& impl, std::unique_ptr<ByteSource> source,
              const VideoStreamOptions& options, std::string* error);
}

bool VideoStream::Open(const std::string& realPath, const VideoStreamOptions& options, std::string* error)
{
    Close();
    std::string reason;
    auto file = std::make_unique<FileSource>();
    if (!file->Open(realPath, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    return OpenFrom(m_impl, std::move(file), options, error);
}

bool VideoStream::OpenMemory(const uint8_t* data, size_t size, const VideoStreamOptions& options,
                             std::string* error)
{
    Close();
    if (!data && size) {
        if (error)
            *error = "no data";
        return false;
    }
    return OpenFrom(m_impl, std::make_unique<MemorySource>(data, size), options, error);
}

namespace
{
// Opens the demuxer and the decoders on the source and decodes the first
// picture. On failure nothing stays open.
bool OpenOnSource(VideoStream::Impl& impl, std::string* reason)
{
    if (!impl.OpenDemuxer(reason) || !impl.OpenVideoDecoder(reason))
        return false;
    impl.OpenSoundDecoder();
    for (unsigned i = 0; i < impl.format->nb_streams; ++i)
        if (int(i) != impl.videoIndex && int(i) != impl.soundIndex)
            impl.format->streams[i]->discard = AVDISCARD_ALL;
    if (!impl.DecodeNextPicture()) {
        *reason = "none of its pictures can be decoded";
        return false;
    }
    impl.havePending = true;
    return true;
}

bool OpenFrom(std::unique_ptr<VideoStream::Impl>& impl, std::unique_ptr<ByteSource> source,
              const VideoStreamOptions& options, std::string* error)
{
    // Nothing of the libraries is made before they are loaded.
    if (!OpenVideoLibrary(error))
        return false;
    auto opened = std::make_unique<VideoStream::Impl>();
    opened->source = std::move(source);
    opened->options = options;
    opened->options.maxSide = std::max(1, options.maxSide);
    opened->options.maxPixels = std::max<int64_t>(1, options.maxPixels);
    std::string reason;
    if (!OpenOnSource(*opened, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    opened->width = opened->pending->width;
    opened->height = opened->pending->height;
    impl = std::move(opened);
    return true;
}
} // namespace

void VideoStream::Close() { m_impl.reset(); }

bool VideoStream::IsOpen() const { return m_impl != nullptr; }

int32_t VideoStream::GetWidth() const { return m_impl ? m_impl->width : 0; }

int32_t VideoStream::GetHeight() const { return m_impl ? m_impl->height : 0; }

double VideoStream::GetFrameRate() const { return m_impl ? m_impl->frameRate : 0.0; }

bool VideoStream::NextFrameIfDue(double t)
{
    if (!m_impl)
        return false;
    Impl& s = *m_impl;
    bool advanced = false;
    for (;;) {
        if (!s.havePending) {
            if (s.noMorePictures || !s.DecodeNextPicture()) {
                s.noMorePictures = true;
                break;
            }
            s.havePending = true;
        }
        if (s.pictureCount > 0 && s.pendingTime > t)
            break;
        std::swap(s.current, s.pending);
        VideoCalls().av_frame_unref(s.pending);
        s.currentTime = s.pendingTime;
        s.havePending = false;
        s.haveCurrent = true;
        ++s.pictureCount;
        advanced = true;
    }
    return advanced;
}

bool VideoStream::CopyPicture(const VideoImage& target)
{
    if (!m_impl || !m_impl->haveCurrent || !target.pixels || target.width <= 0 || target.height <= 0)
        return false;
    const int bytesPerPixel = target.format == VideoPixelFormat::BGRA32 ? 4 : 2;
    if (target.pitch < target.width * bytesPerPixel)
        return false;
    Impl& s = *m_impl;
    const AVFrame* picture = s.current;
    const AVPixelFormat to = target.format == VideoPixelFormat::BGRA32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB565LE;
    s.scaler = VideoCalls().sws_getCachedContext(s.scaler, picture->width, picture->height, AVPixelFormat(picture->format),
                                    target.width, target.height, to, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                    nullptr, nullptr);
    if (!s.scaler)
        return false;
    // The scaler writes whole blocks of pixels, past the end of a row that
    // is not a multiple of them: it writes into rows of our own with room to
    // spare, and only the picture is copied into the target.
    const int rowBytes = target.width * bytesPerPixel;
    const int scratchPitch = (rowBytes + 63) / 64 * 64 + 64;
    s.pictureScratch.resize(size_t(scratchPitch) * size_t(target.height + 1));
    uint8_t* planes[4] = {s.pictureScratch.data(), nullptr, nullptr, nullptr};
    int pitches[4] = {scratchPitch, 0, 0, 0};
    const int rows = VideoCalls().sws_scale(s.scaler, picture->data, picture->linesize, 0, picture->height, planes, pitches);
    if (rows != target.height)
        return false;
    for (int y = 0; y < target.height; ++y)
        std::memcpy(target.pixels + ptrdiff_t(y) * target.pitch, s.pictureScratch.data() + ptrdiff_t(y) * scratchPitch,
                    size_t(rowBytes));
    return true;
}

double VideoStream::GetPictureTime() const { return m_impl && m_impl->haveCurrent ? m_impl->currentTime : -1.0; }

int64_t VideoStream::GetPictureCount() const { return m_impl ? m_impl->pictureCount : 0; }

bool VideoStream::IsEndOfStream() const { return !m_impl || (m_impl->noMorePictures && !m_impl->havePending); }

bool VideoStream::Rewind()
{
    if (!m_impl)
        return false;
    // A seek back to the first picture keeps the decoders; where the file
    // does not allow it (no index, a cut file) it is opened again from its
    // first byte.
    if (m_impl->SeekToStart())
        return true;
    Impl& s = *m_impl;
    std::unique_ptr<ByteSource> source = std::move(s.source);
    const VideoStreamOptions options = s.options;
    const int32_t width = s.width, height = s.height;
    std::string reason;
    auto reopened = std::make_unique<Impl>();
    reopened->source = std::move(source);
    reopened->options = options;
    m_impl.reset();
    if (!OpenOnSource(*reopened, &reason))
        return false;
    reopened->width = width;
    reopened->height = height;
    m_impl = std::move(reopened);
    return true;
}

bool VideoStream::HasSound() const { return m_impl && m_impl->sound; }

int32_t VideoStream::GetSoundChannels() const { return HasSound() ? m_impl->soundChannels : 0; }

int32_t VideoStream::GetSoundRate() const { return HasSound() ? m_impl->soundRate : 0; }

size_t VideoStream::ReadSound(int16_t* out, size_t frameCount)
{
    if (!HasSound() || !out)
        return 0;
    Impl& s = *m_impl;
    const size_t channels = size_t(s.soundChannels);
    while ((s.pcm.size() - s.pcmStart) / channels < frameCount && !s.demuxEnded &&
           s.videoPackets.size() < kMaxQueuedVideoPackets)
        s.ReadPacket();
    const size_t frames = std::min(frameCount, (s.pcm.size() - s.pcmStart) / channels);
    std::copy_n(s.pcm.begin() + ptrdiff_t(s.pcmStart), frames * channels, out);
    s.pcmStart += frames * channels;
    return frames;
}

int32_t VideoTextureSide(int32_t side, int32_t limit)
{
    int32_t size = 2;
    while (size <= side && size < limit && size < (int32_t(1) << 30))
        size *= 2;
    return std::min(size, std::max(limit, 2));
}
