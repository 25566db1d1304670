#pragma once
// The music task: one track at a time from "Data\Music", looping or played
// once, at the music volume. Its Update watches the track every frame,
// restarts a looping track at its end, and tells the script "main"
// ("stop_music" with the file name) when a track played once has ended. The
// streaming itself runs in the sound device's music player, so the music
// goes on while the game thread is busy.
#include <memory>
#include <string>

#include "core/Task.h"
#include "platform/audio/MusicPlayer.h"

class CPMusic : public IPTask
{
public:
    CPMusic();
    ~CPMusic() override;

    // Replaces the current track by a file of "Data\Music" (loaded, not
    // started). A path of more than 260 characters, one that leaves the game
    // folder, a missing or undecodable file: reported, nothing is loaded
    // (and nothing is announced), and the name is kept all the same.
    void Play(const std::string& fileName, bool loop);
    // Runs the loaded track. True when nothing was loaded or the track runs.
    bool Start() override;
    // Stops and unloads; no "stop_music" follows. The task stays in the
    // kernel.
    void Stop() override;
    void Update() override;
    // Stores v and applies it by the volume law.
    void SetVolume(float v);

    // The name given to the last Play, without the folder.
    const std::string& GetFileName() const { return m_fileName; }
    bool IsLoaded() const { return m_loaded; }
    bool IsLooping() const { return m_loop; }
    bool IsTrackRunning() const { return m_trackRunning; }
    float GetVolume() const { return m_volume; }
    // The player of the current device, or null (tests look at its position).
    MusicPlayer* GetPlayer() const { return m_player.get(); }
    // Buffer lengths for the players made from now on (tests shorten them).
    static void SetPlayerOptions(const MusicPlayerOptions& options);

    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPMusic"; }

private:
    void Report(int line, HRESULT result, const std::string& call);
    // Stops the player and rewinds it; false (reported) when it failed.
    bool StopAndRewind(int line, const char* what);
    // The player on the audio device, made when first needed; null without
    // a device.
    MusicPlayer* EnsurePlayer();

    std::unique_ptr<MusicPlayer> m_player;
    bool m_loop = false;
    std::string m_fileName;
    bool m_loaded = false;
    float m_volume = 0.0f;
    bool m_trackRunning = false;
    bool m_noDeviceReported = false;
};

CPMusic* GetMusic();
