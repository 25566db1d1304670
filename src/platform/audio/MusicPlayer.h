#pragma once
// The music player: one track at a time, streamed from its file through a
// few queued buffers that a small thread of the player keeps filled, so the
// music plays on while the game thread is busy (loading a level). The game
// only starts, stops, rewinds and polls it, and never waits on it.
//
// Shaped after the media player the music code was written for:
// - RenderFile loads a track and fails for a missing or undecodable file;
// - Run and Stop change the state, which GetState reads (0 stopped,
//   2 running); at the end of the track the state stays running;
// - GetEvent hands out EC_COMPLETE once, when the end has been reached and
//   everything queued has played;
// - SetCurrentPosition(0) rewinds; SetVolume takes hundredths of a decibel.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioTypes.h"

class AudioDevice;
struct AudioDeviceCore;
class MusicDecoder;

constexpr int32_t EC_COMPLETE = 1;
constexpr int32_t kMusicStopped = 0;
constexpr int32_t kMusicRunning = 2;

struct MusicPlayerOptions
{
    int bufferCount = 4;
    // Length of one queued buffer; the queue holds bufferCount of them.
    int bufferMilliseconds = 250;
    // How often the thread looks at the queue.
    int refillMilliseconds = 20;
};

class MusicPlayer
{
public:
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Closes what was loaded, then loads the file named by a game path (any
    // letter case, "\" or "/", in the game's code page). Stopped afterwards.
    // E_FAIL with the reason in error when the file is missing or cannot be
    // decoded: nothing is loaded then.
    HRESULT RenderFile(const std::string& gamePath, std::string* error = nullptr);
    // The same for sound the caller decodes itself (a video's); the player
    // reads it on its own thread, so the decoder must allow that.
    HRESULT Open(std::unique_ptr<MusicDecoder> decoder, std::string* error = nullptr);
    // Closes the track; nothing is loaded afterwards.
    void Close();
    bool IsLoaded() const;

    HRESULT Run();
    HRESULT Stop();
    HRESULT GetState(uint32_t timeoutMilliseconds, int32_t* state);
    // S_OK with the event code, or E_ABORT when no event is waiting.
    HRESULT GetEvent(int32_t* code);
    HRESULT SetCurrentPosition(double seconds);
    HRESULT SetVolume(int32_t hundredthsOfDecibel);

    // Does now what the thread does every few milliseconds: takes back the
    // buffers played, fills and queues new ones, restarts the voice after an
    // underrun and notices the end. Tests on a loopback device call it after
    // rendering, so they need not wait for the thread.
    void Refill();
    // The seconds of the track played since it was loaded or rewound.
    double GetPlayedSeconds() const;
    // How often the queue ran dry while running before the end.
    int GetUnderrunCount() const;

    bool HasVoice() const { return m_source != 0; }
    // Whether the player was made by that device.
    bool PlaysOn(const AudioDevice& device) const;

private:
    friend class AudioDevice;
    struct Detacher;

    MusicPlayer(std::shared_ptr<AudioDeviceCore> core, const MusicPlayerOptions& options);
    void ThreadMain();
    void DetachFromDevice();
    // All below run with m_mutex held.
    void LoadLocked(std::unique_ptr<MusicDecoder> decoder);
    void RefillLocked();
    void FlushLocked();
    void CloseLocked();
    int64_t PlayedFramesLocked() const;

    std::shared_ptr<AudioDeviceCore> m_core;
    std::unique_ptr<Detacher> m_detacher;
    MusicPlayerOptions m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_quit = false;

    unsigned m_source = 0;
    std::vector<unsigned> m_freeBuffers;
    std::vector<unsigned> m_allBuffers;
    int m_queued = 0;
    std::vector<int16_t> m_scratch;

    std::unique_ptr<MusicDecoder> m_decoder;
    int32_t m_state = kMusicStopped;
    bool m_endOfFile = false;
    bool m_completeSent = false;
    bool m_completePending = false;
    bool m_voiceStarted = false;
    int m_underruns = 0;
    int32_t m_volume = 0;
    int64_t m_baseFrame = 0;       // where the frames still counted began
    int64_t m_processedFrames = 0; // frames of the buffers played since then
    std::vector<int64_t> m_queuedFrames;  // frames per queued buffer, oldest first
};
