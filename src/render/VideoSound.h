#pragma once
// A video's sound on the audio device: the PCM the video stream decodes is
// queued here by the game thread and streamed by a music player of the
// device, which reads the queue on its own thread.
#include <cstdint>
#include <memory>
#include <vector>

class AudioDevice;
class MusicPlayer;
class VideoStream;
struct VideoSoundQueue;

class CPVideoSound
{
public:
    // How far the queue is kept ahead of what the player has taken.
    static constexpr double kQueuedSeconds = 1.0;

    CPVideoSound();
    ~CPVideoSound();
    CPVideoSound(const CPVideoSound&) = delete;
    CPVideoSound& operator=(const CPVideoSound&) = delete;

    // A player on the device for the stream's sound at the attenuation
    // (hundredths of a decibel), with the queue filled ahead. False, with
    // nothing open, without a device or sound.
    bool Open(AudioDevice* device, VideoStream& stream, int32_t volume);
    void Close();
    bool IsOpen() const { return m_player != nullptr; }

    // Tops the queue up from the stream.
    void Feed(VideoStream& stream);
    void Play();
    void Stop();

    MusicPlayer* GetPlayer() const { return m_player.get(); }
    // Frames waiting in the queue.
    size_t GetQueuedFrames() const;

private:
    std::unique_ptr<MusicPlayer> m_player;
    std::shared_ptr<VideoSoundQueue> m_queue;
    std::vector<int16_t> m_chunk;
};
