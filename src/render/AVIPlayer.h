#pragma once
// The two video players: kernel tasks that play an AVI file of "Data\Video"
// into a texture any material can name. CPAVIPlayer fills the texture
// "video", CPAVIPlayer1 the texture "video1". Both are made at start-up and
// reached through GetAVIPlayer and GetAVIPlayer1.
//
// How a caller plays a video (the video script functions do this):
//   player->OpenVideo("intro.avi", noSound);   // the picture is in "video" at once
//   player->SetLooping(false);                 // optional: start again at the end
//   player->SetPriority(400);
//   GetKernel()->AddTask(player);              // Start: the play clock begins
//   ...
//   if (player->IsRunning()) player->Stop();   // the kernel then removes it
// At the end of the file a player that does not loop reports HasEnded and
// leaves the kernel; its texture keeps the last picture.
#include <cstdint>
#include <functional>
#include <string>

#include "core/Task.h"
#include "platform/system/Result.h"
#include "platform/video/VideoStream.h"
#include "render/VideoSound.h"

class AudioDevice;
class GfxTexture;
class GfxDevice;

// Where a video's sound plays: the program's sound device, which the sound
// library owns; the program installs the source at start-up. Without one
// (or while it gives null) videos play without sound.
void SetVideoAudioDeviceSource(std::function<AudioDevice*()> source);

// What both players share: the stream, the texture and the play.
class CPVideoPlayer : public IPTask
{
public:
    ~CPVideoPlayer() override;
    CPVideoPlayer(const CPVideoPlayer&) = delete;
    CPVideoPlayer& operator=(const CPVideoPlayer&) = delete;

    // False unless a video is open; starts the play clock at the video's start.
    bool Start() override;
    // Shows the picture due at the play time; at the end starts again or finishes.
    void Update() override;
    // Ends the play and closes the file; the texture keeps its picture.
    void Stop() override;
    int32_t GetKind() const override { return 3; }
    size_t GetSize() const override { return sizeof(*this); }

    // Play the file again from its start when it ends, instead of finishing.
    void SetLooping(bool looping) { m_looping = looping; }
    bool IsLooping() const { return m_looping; }
    // The last play ran to the end of its file (cleared by the next open).
    bool HasEnded() const { return m_ended; }
    bool IsOpen() const { return m_stream.IsOpen(); }
    // Whether the open asked for the sound, and whether it plays.
    bool WithSound() const { return m_withSound; }
    const CPVideoSound& GetSound() const { return m_sound; }
    // The attenuation in hundredths of a decibel the sound plays at:
    // -7000 x (1 - soundVolume)^4; 0 without sound.
    int32_t GetVolume() const { return m_volume; }
    // Seconds of the video played since Start.
    double GetPlayTime() const { return m_playTime; }

    GfxTexture* GetTexture() const { return m_texture; }
    int32_t GetVideoWidth() const { return m_stream.GetWidth(); }
    int32_t GetVideoHeight() const { return m_stream.GetHeight(); }
    int32_t GetTextureWidth() const { return m_textureWidth; }
    int32_t GetTextureHeight() const { return m_textureHeight; }
    const VideoStream& GetStream() const { return m_stream; }

    // The clock the play follows, in seconds (monotonic). Tests give their own.
    void SetClock(std::function<double()> clock);

    // The attenuation for a sound volume from 0 to 1.
    static int32_t VolumeFor(float volume);

protected:
    // entry: the texture the picture goes to ("video"); playingName: the
    // name the entry carries while it holds the player's texture ("VIDEO");
    // source: the report's source file.
    CPVideoPlayer(const char* entry, const char* playingName, const char* source);

    // Opens "Data\Video\<file>" and hands its texture to the entry.
    HRESULT OpenFile(const std::string& file, bool withSound);

private:
    HRESULT MakeTexture(GfxDevice* device);
    void HandTextureOver(GfxTexture* texture);
    void ReleaseTexture();
    void ShowPicture();
    double Now() const;

    const char* m_entry;
    const char* m_playingName;
    const char* m_source;
    VideoStream m_stream;
    CPVideoSound m_sound;
    GfxTexture* m_texture = nullptr;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    int32_t m_textureBpp = 0;
    int32_t m_volume = 0;
    bool m_withSound = false;
    bool m_looping = false;
    bool m_ended = false;
    double m_playTime = 0.0;
    double m_lastClock = 0.0;
    std::function<double()> m_clock;
};

class CPAVIPlayer : public CPVideoPlayer
{
public:
    CPAVIPlayer();
    ~CPAVIPlayer() override;
    std::string GetClassName() const override { return "CPAVIPlayer"; }

    // Opens "Data\Video\<file>" for the texture "video". E_FAIL (with a line
    // naming the file in the log) when it cannot be played: "video" then
    // keeps what it showed.
    HRESULT OpenVideo(const std::string& file, bool noSound);
};

class CPAVIPlayer1 : public CPVideoPlayer
{
public:
    CPAVIPlayer1();
    ~CPAVIPlayer1() override;
    std::string GetClassName() const override { return "CPAVIPlayer1"; }

    // The same for the texture "video1", always with sound.
    HRESULT OpenVideo(const std::string& file);
};

// The players made at start-up; null before and after.
CPAVIPlayer* GetAVIPlayer();
CPAVIPlayer1* GetAVIPlayer1();
