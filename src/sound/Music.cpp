#include "sound/Music.h"

#include "core/MessageLog.h"
#include "platform/audio/AudioDevice.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptManager.h"
#include "sound/Audio.h"
#include "sound/Sound.h"

namespace
{
constexpr const char* kSource = "Sound\\PMusic";
// The longest path the player takes, as the original file functions did.
constexpr size_t kMaxPath = 260;

CPMusic* g_music = nullptr;
MusicPlayerOptions g_playerOptions;
}

CPMusic* GetMusic() { return g_music; }

void CPMusic::SetPlayerOptions(const MusicPlayerOptions& options) { g_playerOptions = options; }

CPMusic::CPMusic() { g_music = this; }

CPMusic::~CPMusic()
{
    m_player.reset();
    if (g_music == this)
        g_music = nullptr;
}

void CPMusic::Report(int line, HRESULT result, const std::string& call)
{
    DXError(kSource, line, AudioResultName(result), call.c_str());
}

MusicPlayer* CPMusic::EnsurePlayer()
{
    CNAudio* audio = GetAudio();
    AudioDevice* device = audio ? audio->GetDevice() : nullptr;
    if (m_player && (!device || !m_player->PlaysOn(*device)))
        m_player.reset();  // its device is gone
    if (!m_player && device) {
        const HRESULT hr = device->CreateMusicPlayer(g_playerOptions, &m_player);
        if (FAILED(hr))
            Report(__LINE__, hr, "CoCreateInstance (music player)");
    }
    if (!m_player && !device && !m_noDeviceReported) {
        m_noDeviceReported = true;
        GetMessageLog()->Print(0, "Music: there is no sound device; the music stays silent\n");
    }
    return m_player.get();
}

void CPMusic::Play(const std::string& fileName, bool loop)
{
    if (m_player)
        m_player->Close();
    m_loaded = false;
    m_trackRunning = false;
    m_fileName = fileName;

    const std::string path = "Data\\Music\\" + fileName;
    m_loop = loop;
    if (path.size() > kMaxPath) {
        GetMessageLog()->Print(0, "Music: a track path of %zu characters is longer than %zu; nothing plays\n",
                               path.size(), kMaxPath);
        return;
    }
    // Scripts may come from anywhere: their tracks stay inside the game folder.
    if (!IsInsideGameFolder(path)) {
        GetMessageLog()->Print(0, "Music: \"%s\" is outside the game folder; nothing plays\n", path.c_str());
        return;
    }
    MusicPlayer* player = EnsurePlayer();
    if (!player)
        return;
    std::string reason;
    const HRESULT hr = player->RenderFile(path, &reason);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "RenderFile \"" + path + "\": " + reason);
        return;
    }
    m_loaded = true;
    SetVolume(m_volume);
}

bool CPMusic::Start()
{
    // Also the kernel's start: the task part runs from the first call.
    m_finished = false;
    m_running = true;
    bool result = true;
    if (m_loaded && m_player) {
        const HRESULT hr = m_player->Run();
        if (FAILED(hr)) {
            Report(__LINE__, hr, "Run \"" + m_fileName + "\"");
            result = false;
        } else {
            m_trackRunning = true;
        }
    }
    SetVolume(m_volume);
    return result;
}

bool CPMusic::StopAndRewind(int line, const char* what)
{
    HRESULT hr = m_player->Stop();
    if (SUCCEEDED(hr))
        hr = m_player->SetCurrentPosition(0.0);
    if (FAILED(hr))
        Report(line, hr, std::string(what) + " \"" + m_fileName + "\"");
    return SUCCEEDED(hr);
}

void CPMusic::Stop()
{
    if (!m_loaded || !m_player || !StopAndRewind(__LINE__, "Stop"))
        return;
    m_trackRunning = false;
    m_loaded = false;
}

void CPMusic::Update()
{
    if (!m_loaded || !m_player)
        return;
    int32_t code = 0;
    if (m_player->GetEvent(&code) == S_OK && code == EC_COMPLETE && !StopAndRewind(__LINE__, "Stop at the end of"))
        return;
    int32_t state = kMusicStopped;
    HRESULT hr = m_player->GetState(1, &state);
    if (FAILED(hr)) {
        Report(__LINE__, hr, "GetState");
        return;
    }
    if (state == kMusicRunning)
        return;
    if (m_loop) {
        hr = m_player->SetCurrentPosition(0.0);
        if (SUCCEEDED(hr))
            hr = m_player->Run();
        if (FAILED(hr))
            Report(__LINE__, hr, "Run \"" + m_fileName + "\"");
        else
            m_trackRunning = true;
        return;
    }
    m_loaded = false;
    m_trackRunning = false;
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToScript("main", "stop_music", m_fileName);
}

void CPMusic::SetVolume(float v)
{
    m_volume = v;
    if (!m_player)
        return;
    const HRESULT hr = m_player->SetVolume(VolumeToAttenuation(v));
    if (FAILED(hr))
        Report(__LINE__, hr, "put_Volume");
}
