#include "platform/audio/MusicPlayer.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/AudioCore.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicDecoder.h"
#include "platform/system/CodePage.h"
#include "platform/system/PathResolver.h"

struct MusicPlayer::Detacher : AudioDeviceChild
{
    explicit Detacher(MusicPlayer* player) : player(player) {}
    void Detach() override { player->DetachFromDevice(); }
    MusicPlayer* player;
};

MusicPlayer::MusicPlayer(std::shared_ptr<AudioDeviceCore> core, const MusicPlayerOptions& options)
    : m_core(std::move(core)), m_options(options)
{
    m_options.bufferCount = std::clamp(m_options.bufferCount, 2, 16);
    m_options.bufferMilliseconds = std::clamp(m_options.bufferMilliseconds, 5, 2000);
    m_options.refillMilliseconds = std::clamp(m_options.refillMilliseconds, 1, 1000);
    {
        AlScope al(*m_core);
        if (!al.alive())
            return;
        ALuint source = 0;
        alGenSources(1, &source);
        if (al.TakeError() != AL_NO_ERROR)
            return;
        m_allBuffers.resize(size_t(m_options.bufferCount));
        alGenBuffers(ALsizei(m_allBuffers.size()), m_allBuffers.data());
        if (al.TakeError() != AL_NO_ERROR) {
            alDeleteSources(1, &source);
            m_allBuffers.clear();
            return;
        }
        // Music is heard at the listener's head, without distance.
        const ALfloat origin[3] = {0.0f, 0.0f, 0.0f};
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcefv(source, AL_POSITION, origin);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        m_source = source;
        m_freeBuffers = m_allBuffers;
    }
    m_detacher = std::make_unique<Detacher>(this);
    RegisterAudioChild(*m_core, m_detacher.get());
    m_thread = std::thread([this] { ThreadMain(); });
}

MusicPlayer::~MusicPlayer()
{
    if (m_detacher)
        UnregisterAudioChild(*m_core, m_detacher.get());
    DetachFromDevice();
}

void MusicPlayer::DetachFromDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    AlScope al(*m_core);
    if (al.alive() && m_source) {
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
        alDeleteBuffers(ALsizei(m_allBuffers.size()), m_allBuffers.data());
    }
    m_source = 0;
    m_allBuffers.clear();
    m_freeBuffers.clear();
}

void MusicPlayer::ThreadMain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (m_state == kMusicRunning)
            m_wake.wait_for(lock, std::chrono::milliseconds(m_options.refillMilliseconds));
        else
            m_wake.wait(lock, [this] { return m_quit || m_state == kMusicRunning; });
        if (!m_quit && m_state == kMusicRunning)
            RefillLocked();
    }
}

HRESULT MusicPlayer::RenderFile(const std::string& gamePath, std::string* error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    CloseLocked();
    if (!m_source) {
        if (error)
            *error = "no sound device";
        return DSERR_NODRIVER;
    }
    std::string realPath;
    if (!ResolveExistingPath(GameTextToUtf8(gamePath), &realPath) || !IsRegularFile(realPath)) {
        if (error)
            *error = "no such file";
        return E_FAIL;
    }
    std::string reason;
    std::unique_ptr<MusicDecoder> decoder = OpenMusicFile(realPath, &reason);
    if (!decoder) {
        if (error)
            *error = reason.empty() ? "cannot be decoded" : reason;
        return E_FAIL;
    }
    LoadLocked(std::move(decoder));
    return S_OK;
}

HRESULT MusicPlayer::Open(std::unique_ptr<MusicDecoder> decoder, std::string* error)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    CloseLocked();
    if (!m_source) {
        if (error)
            *error = "no sound device";
        return DSERR_NODRIVER;
    }
    if (!decoder || decoder->GetChannels() < 1 || decoder->GetChannels() > 2 || decoder->GetRate() <= 0) {
        if (error)
            *error = "no sound to play";
        return E_FAIL;
    }
    LoadLocked(std::move(decoder));
    return S_OK;
}

void MusicPlayer::LoadLocked(std::unique_ptr<MusicDecoder> decoder)
{
    m_decoder = std::move(decoder);
    m_endOfFile = m_completeSent = m_completePending = m_voiceStarted = false;
    m_baseFrame = m_processedFrames = 0;
}

void MusicPlayer::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

void MusicPlayer::CloseLocked()
{
    FlushLocked();
    m_decoder.reset();
    m_state = kMusicStopped;
    m_endOfFile = m_completeSent = m_completePending = m_voiceStarted = false;
}

bool MusicPlayer::IsLoaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoder != nullptr;
}

// Stops the voice and takes every queued buffer back.
void MusicPlayer::FlushLocked()
{
    AlScope al(*m_core);
    if (!al.alive() || !m_source)
        return;
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    m_freeBuffers = m_allBuffers;
    m_queued = 0;
    m_queuedFrames.clear();
    m_voiceStarted = false;
}

int64_t MusicPlayer::PlayedFramesLocked() const
{
    ALint offset = 0;
    {
        AlScope al(*m_core);
        if (al.alive() && m_source && m_queued > 0)
            alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
    }
    return m_baseFrame + m_processedFrames + std::max<ALint>(offset, 0);
}

void MusicPlayer::RefillLocked()
{
    if (!m_decoder || !m_source)
        return;
    const int channels = m_decoder->GetChannels();
    const size_t framesPerBuffer =
        std::max<size_t>(64, size_t(int64_t(m_decoder->GetRate()) * m_options.bufferMilliseconds / 1000));
    // The buffers played go back to the free list.
    {
        AlScope al(*m_core);
        if (!al.alive())
            return;
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && m_queued > 0) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR)
                break;
            m_freeBuffers.push_back(buffer);
            --m_queued;
            if (!m_queuedFrames.empty()) {
                m_processedFrames += m_queuedFrames.front();
                m_queuedFrames.erase(m_queuedFrames.begin());
            }
        }
    }

    // Fill and queue while buffers are free and the track has more. The
    // decoding runs without the OpenAL lock, so the game's sound calls never
    // wait for it.
    m_scratch.resize(framesPerBuffer * size_t(channels));
    while (!m_freeBuffers.empty() && !m_endOfFile) {
        const size_t frames = m_decoder->Read(m_scratch.data(), framesPerBuffer);
        if (frames == 0) {
            m_endOfFile = true;
            break;
        }
        AlScope al(*m_core);
        if (!al.alive())
            return;
        const ALuint buffer = m_freeBuffers.back();
        alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, m_scratch.data(),
                     ALsizei(frames * size_t(channels) * sizeof(int16_t)), ALsizei(m_decoder->GetRate()));
        alSourceQueueBuffers(m_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            m_endOfFile = true;  // a buffer the voice refuses ends the track
            break;
        }
        m_freeBuffers.pop_back();
        ++m_queued;
        m_queuedFrames.push_back(int64_t(frames));
    }

    AlScope al(*m_core);
    if (!al.alive())
        return;
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING)
        return;
    if (m_queued > 0) {
        // Not playing with something queued: the first start, or the queue ran
        // dry before the end and the voice stopped.
        if (m_voiceStarted)
            ++m_underruns;
        alSourcePlay(m_source);
        m_voiceStarted = true;
    } else if (m_endOfFile && !m_completeSent) {
        m_completeSent = true;
        m_completePending = true;
    }
}

HRESULT MusicPlayer::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decoder)
            return E_FAIL;
        m_state = kMusicRunning;
        {
            AlScope al(*m_core);
            if (!al.alive() || !m_source)
                return DSERR_NODRIVER;
            alSourcef(m_source, AL_GAIN, VolumeToGain(m_volume));
        }
        RefillLocked();
    }
    m_wake.notify_all();
    return S_OK;
}

HRESULT MusicPlayer::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_decoder) {
        m_state = kMusicStopped;
        return S_OK;
    }
    // The track stays where it was heard last.
    const int64_t played = PlayedFramesLocked();
    FlushLocked();
    m_state = kMusicStopped;
    m_decoder->Seek(played);
    m_baseFrame = played;
    m_processedFrames = 0;
    m_endOfFile = false;
    return S_OK;
}

HRESULT MusicPlayer::GetState(uint32_t, int32_t* state)
{
    if (!state)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    *state = m_state;
    return S_OK;
}

HRESULT MusicPlayer::GetEvent(int32_t* code)
{
    if (!code)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The game's poll looks at the queue too, so the end is seen even when
    // the thread has not come round yet.
    if (m_state == kMusicRunning)
        RefillLocked();
    if (!m_completePending)
        return E_ABORT;
    m_completePending = false;
    *code = EC_COMPLETE;
    return S_OK;
}

HRESULT MusicPlayer::SetCurrentPosition(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decoder)
            return E_FAIL;
        if (!(seconds >= 0.0))
            seconds = 0.0;
        const int64_t frame = int64_t(seconds * m_decoder->GetRate());
        FlushLocked();
        if (!m_decoder->Seek(frame))
            return E_FAIL;
        m_baseFrame = frame;
        m_processedFrames = 0;
        m_endOfFile = m_completeSent = m_completePending = false;
        if (m_state == kMusicRunning)
            RefillLocked();
    }
    m_wake.notify_all();
    return S_OK;
}

HRESULT MusicPlayer::SetVolume(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < DSBVOLUME_MIN || hundredthsOfDecibel > DSBVOLUME_MAX)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    AlScope al(*m_core);
    if (!al.alive() || !m_source)
        return DSERR_NODRIVER;
    alSourcef(m_source, AL_GAIN, VolumeToGain(hundredthsOfDecibel));
    m_volume = hundredthsOfDecibel;
    return al.TakeError() == AL_NO_ERROR ? S_OK : E_FAIL;
}

void MusicPlayer::Refill()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == kMusicRunning)
        RefillLocked();
}

double MusicPlayer::GetPlayedSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_decoder || m_decoder->GetRate() <= 0)
        return 0.0;
    return double(PlayedFramesLocked()) / m_decoder->GetRate();
}

int MusicPlayer::GetUnderrunCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_underruns;
}

bool MusicPlayer::PlaysOn(const AudioDevice& device) const { return m_core == device.GetCore(); }
