#include "render/AVIPlayer.h"

#include <algorithm>
#include <cmath>

#include "core/MessageLog.h"
#include "core/Settings.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/system/Clock.h"
#include "platform/system/PathResolver.h"
#include "render/Render.h"
#include "render/RenderError.h"
#include "render/TextureManager.h"

namespace
{
CPAVIPlayer* g_player = nullptr;
CPAVIPlayer1* g_player1 = nullptr;

const char kFolder[] = "Data\\Video\\";
// A frame of the game longer than this (a level loading) does not make the
// video jump: the play waits for the game.
constexpr double kLongestStep = 0.25;
// How long the last picture shows when the file gives no frame rate.
constexpr double kUnknownFrameTime = 0.04;

std::function<AudioDevice*()>& AudioDeviceSource()
{
    static std::function<AudioDevice*()> source;
    return source;
}

AudioDevice* VideoAudioDevice()
{
    const auto& source = AudioDeviceSource();
    return source ? source() : nullptr;
}

double PlatformSeconds()
{
    int64_t count = 0, frequency = 1;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return frequency > 0 ? double(count) / double(frequency) : 0.0;
}
}

void SetVideoAudioDeviceSource(std::function<AudioDevice*()> source) { AudioDeviceSource() = std::move(source); }

CPVideoPlayer::CPVideoPlayer(const char* entry, const char* playingName, const char* source)
    : m_entry(entry), m_playingName(playingName), m_source(source)
{
}

CPVideoPlayer::~CPVideoPlayer()
{
    m_sound.Close();
    m_stream.Close();
    ReleaseTexture();
}

void CPVideoPlayer::SetClock(std::function<double()> clock) { m_clock = std::move(clock); }

double CPVideoPlayer::Now() const { return m_clock ? m_clock() : PlatformSeconds(); }

int32_t CPVideoPlayer::VolumeFor(float volume)
{
    const double v = std::clamp(double(volume), 0.0, 1.0);
    return int32_t(-7000.0 * std::pow(1.0 - v, 4.0));
}

HRESULT CPVideoPlayer::OpenFile(const std::string& file, bool withSound)
{
    m_withSound = withSound;
    m_ended = false;
    m_sound.Close();
    m_stream.Close();
    m_volume = 0;

    const std::string gamePath = kFolder + file;
    std::string realPath;
    if (!ResolveExistingPath(gamePath, &realPath)) {
        GetMessageLog()->Print(0, "Video: \"%s\" cannot be played: the file does not exist\n", gamePath.c_str());
        return E_FAIL;
    }
    AudioDevice* audio = withSound ? VideoAudioDevice() : nullptr;
    VideoStreamOptions options;
    // Without a device to play it the sound is not even decoded.
    options.decodeSound = audio != nullptr;
    std::string reason;
    if (!m_stream.Open(realPath, options, &reason)) {
        GetMessageLog()->Print(0, "Video: \"%s\" cannot be played: %s\n", gamePath.c_str(), reason.c_str());
        return E_FAIL;
    }

    GfxDevice* device = GetRenderDevice();
    if (!device) {
        GetMessageLog()->Print(0, "Video: \"%s\" cannot be played: there is no graphics device\n", gamePath.c_str());
        m_stream.Close();
        return E_FAIL;
    }
    HRESULT hr = MakeTexture(device);
    if (FAILED(hr)) {
        m_stream.Close();
        return hr;
    }
    if (withSound)
        m_volume = VolumeFor(soundVolume);
    if (audio && m_stream.HasSound() && !m_sound.Open(audio, m_stream, m_volume))
        GetMessageLog()->Print(0, "Video: \"%s\" plays without sound: the sound device does not take it\n",
                               gamePath.c_str());

    // The first picture shows from now on, before the play starts.
    m_playTime = 0.0;
    m_lastClock = Now();
    if (m_stream.NextFrameIfDue(0.0))
        ShowPicture();
    return S_OK;
}

HRESULT CPVideoPlayer::MakeTexture(GfxDevice* device)
{
    GfxCaps caps;
    if (FAILED(device->GetDeviceCaps(&caps)))
        caps = GfxCaps();
    const int32_t width = VideoTextureSide(m_stream.GetWidth(), int32_t(std::max<uint32_t>(caps.MaxTextureWidth, 2)));
    const int32_t height =
        VideoTextureSide(m_stream.GetHeight(), int32_t(std::max<uint32_t>(caps.MaxTextureHeight, 2)));
    if (m_texture && m_texture->GetOwner() == device && m_textureBpp == screenBPP && m_textureWidth == width &&
        m_textureHeight == height) {
        HandTextureOver(m_texture);
        return S_OK;
    }
    // The entry lets go of the old texture before it is released, so no
    // material ever draws a texture that is gone.
    ReleaseTexture();
    const GfxFormat format = screenBPP == 32 ? GFXFMT_X8R8G8B8 : GFXFMT_R5G6B5;
    GfxTexture* texture = nullptr;
    const HRESULT hr =
        device->CreateTexture(uint32_t(width), uint32_t(height), 1, 0, format, GFXPOOL_MANAGED, &texture, nullptr);
    if (FAILED(hr) || !texture) {
        ReportDeviceError(m_source, __LINE__, "CreateTexture", FAILED(hr) ? hr : E_FAIL);
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_texture = texture;
    m_textureWidth = width;
    m_textureHeight = height;
    m_textureBpp = screenBPP;
    HandTextureOver(m_texture);
    return S_OK;
}

void CPVideoPlayer::HandTextureOver(GfxTexture* texture)
{
    CPTextureManager* manager = GetTextureManager();
    if (!manager)
        return;
    CPSmartPtr<CPTexture> entry = manager->GetTexture(m_entry);
    if (!entry)
        return;
    if (texture)
        entry->SetVideoTexture(texture, m_playingName);
    else if (entry->GetTexture() == m_texture)
        entry->SetVideoTexture(nullptr, m_playingName);
}

void CPVideoPlayer::ReleaseTexture()
{
    if (!m_texture)
        return;
    HandTextureOver(nullptr);
    m_texture->Release();
    m_texture = nullptr;
    m_textureWidth = m_textureHeight = m_textureBpp = 0;
}

void CPVideoPlayer::ShowPicture()
{
    if (!m_texture)
        return;
    GfxLockedRect locked;
    HRESULT hr = m_texture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        ReportDeviceError(m_source, __LINE__, "LockRect", hr);
        return;
    }
    VideoImage target;
    target.pixels = static_cast<uint8_t*>(locked.pBits);
    target.pitch = locked.Pitch;
    target.width = m_textureWidth;
    target.height = m_textureHeight;
    target.format = m_textureBpp == 32 ? VideoPixelFormat::BGRA32 : VideoPixelFormat::RGB565;
    m_stream.CopyPicture(target);
    m_texture->UnlockRect(0);
}

bool CPVideoPlayer::Start()
{
    if (!m_stream.IsOpen())
        return false;
    if (!IPTask::Start())
        return false;
    m_playTime = 0.0;
    m_lastClock = Now();
    m_sound.Play();
    return true;
}

void CPVideoPlayer::Update()
{
    if (!m_stream.IsOpen()) {
        SetFinished();
        return;
    }
    const double now = Now();
    m_playTime += std::clamp(now - m_lastClock, 0.0, kLongestStep);
    m_lastClock = now;
    if (m_stream.NextFrameIfDue(m_playTime))
        ShowPicture();
    m_sound.Feed(m_stream);
    if (!m_stream.IsEndOfStream())
        return;
    // The last picture shows for one frame's time before the end.
    const double rate = m_stream.GetFrameRate();
    const double end = m_stream.GetPictureTime() + (rate > 0.0 ? 1.0 / rate : kUnknownFrameTime);
    if (m_playTime < end)
        return;
    if (m_looping && m_stream.GetPictureCount() > 0 && m_stream.Rewind()) {
        m_playTime = std::max(0.0, m_playTime - end);
        if (m_stream.NextFrameIfDue(m_playTime))
            ShowPicture();
        return;
    }
    m_ended = true;
    SetFinished();
}

void CPVideoPlayer::Stop()
{
    m_sound.Close();
    m_stream.Close();
    IPTask::Stop();
}

// ---------------------------------------------------------------------------

CPAVIPlayer::CPAVIPlayer() : CPVideoPlayer("video", "VIDEO", "Render\\PAVIPlayer") { g_player = this; }

CPAVIPlayer::~CPAVIPlayer()
{
    if (g_player == this)
        g_player = nullptr;
}

HRESULT CPAVIPlayer::OpenVideo(const std::string& file, bool noSound) { return OpenFile(file, !noSound); }

CPAVIPlayer1::CPAVIPlayer1() : CPVideoPlayer("video1", "VIDEO1", "Render\\PAVIPlayer1") { g_player1 = this; }

CPAVIPlayer1::~CPAVIPlayer1()
{
    if (g_player1 == this)
        g_player1 = nullptr;
}

HRESULT CPAVIPlayer1::OpenVideo(const std::string& file) { return OpenFile(file, true); }

CPAVIPlayer* GetAVIPlayer() { return g_player; }

CPAVIPlayer1* GetAVIPlayer1() { return g_player1; }
