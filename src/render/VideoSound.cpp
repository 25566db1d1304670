#include "render/VideoSound.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicDecoder.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/video/VideoStream.h"

// PCM between the game thread, which pushes it, and the music player's
// thread, which reads it.
struct VideoSoundQueue
{
    std::mutex mutex;
    std::deque<int16_t> samples;
    int channels = 1;
    int rate = 22050;
};

namespace
{
// The music player's view of the queue. An empty queue is not the end of
// the sound (the game thread may be busy): it gives a little silence, so the
// voice plays on and takes up the sound again when it comes.
class QueueDecoder : public MusicDecoder
{
public:
    explicit QueueDecoder(std::shared_ptr<VideoSoundQueue> queue) : m_queue(std::move(queue)) {}
    int GetChannels() const override { return m_queue->channels; }
    int GetRate() const override { return m_queue->rate; }
    size_t Read(int16_t* out, size_t count) override
    {
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        const size_t channels = size_t(m_queue->channels);
        const size_t frames = std::min(count, m_queue->samples.size() / channels);
        if (frames == 0) {
            const size_t silence = std::min(count, size_t(std::max(1, m_queue->rate / 50)));
            std::fill_n(out, silence * channels, int16_t(0));
            return silence;
        }
        std::copy_n(m_queue->samples.begin(), frames * channels, out);
        m_queue->samples.erase(m_queue->samples.begin(), m_queue->samples.begin() + ptrdiff_t(frames * channels));
        return frames;
    }
    // The queue only goes forward.
    bool Seek(int64_t) override { return false; }

private:
    std::shared_ptr<VideoSoundQueue> m_queue;
};
} // namespace

CPVideoSound::CPVideoSound() = default;

CPVideoSound::~CPVideoSound() { Close(); }

bool CPVideoSound::Open(AudioDevice* device, VideoStream& stream, int32_t volume)
{
    Close();
    if (!device || !stream.HasSound())
        return false;
    auto queue = std::make_shared<VideoSoundQueue>();
    queue->channels = stream.GetSoundChannels();
    queue->rate = stream.GetSoundRate();
    std::unique_ptr<MusicPlayer> player;
    if (FAILED(device->CreateMusicPlayer(MusicPlayerOptions(), &player)) || !player ||
        FAILED(player->Open(std::make_unique<QueueDecoder>(queue))))
        return false;
    player->SetVolume(volume);
    m_queue = std::move(queue);
    m_player = std::move(player);
    Feed(stream);
    return true;
}

void CPVideoSound::Close()
{
    // The player's thread ends with the player, before the queue can go.
    m_player.reset();
    m_queue.reset();
}

size_t CPVideoSound::GetQueuedFrames() const
{
    if (!m_queue)
        return 0;
    std::lock_guard<std::mutex> lock(m_queue->mutex);
    return m_queue->samples.size() / size_t(m_queue->channels);
}

void CPVideoSound::Feed(VideoStream& stream)
{
    if (!m_queue)
        return;
    const size_t channels = size_t(m_queue->channels);
    const size_t wanted = size_t(kQueuedSeconds * m_queue->rate);
    const size_t chunk = std::max<size_t>(64, size_t(m_queue->rate / 10));
    m_chunk.resize(chunk * channels);
    while (GetQueuedFrames() < wanted) {
        const size_t frames = stream.ReadSound(m_chunk.data(), chunk);
        if (frames == 0)
            break;
        std::lock_guard<std::mutex> lock(m_queue->mutex);
        m_queue->samples.insert(m_queue->samples.end(), m_chunk.begin(), m_chunk.begin() + ptrdiff_t(frames * channels));
    }
}

void CPVideoSound::Play()
{
    if (m_player)
        m_player->Run();
}

void CPVideoSound::Stop()
{
    if (m_player)
        m_player->Stop();
}
