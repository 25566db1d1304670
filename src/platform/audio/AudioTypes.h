#pragma once
// The records, flags and result codes of the sound device, shaped after what
// the sound code was written against: a wave format with its extra bytes, a
// buffer description, the 64-byte 3D listener and 3D buffer records, volumes
// in hundredths of a decibel. The coordinates are left-handed (x right, y up,
// z forward for a listener facing +z); the device converts them.
#include <cstdint>
#include <vector>

#include "platform/gfx/math/Math3D.h"
#include "platform/system/Result.h"

// Result codes besides S_OK and E_FAIL.
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_UNSUPPORTED = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT DSERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
// No event is waiting (the music player's GetEvent).
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

// The names of the result codes above, for reports ("E_FAIL" for unknown codes).
const char* AudioResultName(HRESULT result);

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// A wave format: the 16 bytes every format has, the count of extra bytes and
// the extra bytes themselves (none for plain PCM).
struct WaveFormat
{
    uint16_t formatTag = WAVE_FORMAT_PCM;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t averageBytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    std::vector<uint8_t> extra;

    // A PCM format with the alignment and rate fields derived.
    static WaveFormat Pcm(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);
    // Plain PCM, or the extensible form whose sub-format is PCM.
    bool IsPcm() const;
};

// Buffer capabilities.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x01;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;

constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 100000;
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;

constexpr uint32_t DSBPLAY_LOOPING = 0x01;
constexpr uint32_t DSBSTATUS_PLAYING = 0x01;
constexpr uint32_t DSBSTATUS_BUFFERLOST = 0x02;
constexpr uint32_t DSBSTATUS_LOOPING = 0x04;

// Cooperative level of the sound code: exclusive.
constexpr uint32_t DSSCL_EXCLUSIVE = 3;

// How a 3D buffer is spatialised. The device mixes every 3D buffer the same
// way; the choice is kept only so the callers' descriptions stay whole.
enum class Sound3DAlgorithm : uint32_t { Default, NoVirtualization, HrtfFull, HrtfLight };

struct SoundBufferDesc
{
    uint32_t size = 36;
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
    Sound3DAlgorithm algorithm = Sound3DAlgorithm::Default;
};

constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;
// Parameters are applied at once (deferred settings are applied at once too).
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;

struct Listener3DParameters
{
    uint32_t size = 64;
    VECTOR3 position;
    VECTOR3 velocity;
    VECTOR3 front{0.0f, 0.0f, 1.0f};
    VECTOR3 top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;  // metres per world unit
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
};
static_assert(sizeof(Listener3DParameters) == 64);

struct Buffer3DParameters
{
    uint32_t size = 64;
    VECTOR3 position;
    VECTOR3 velocity;
    uint32_t insideConeAngle = 360;
    uint32_t outsideConeAngle = 360;
    VECTOR3 coneOrientation{0.0f, 0.0f, 1.0f};
    int32_t coneOutsideVolume = 0;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    uint32_t mode = DS3DMODE_NORMAL;
};
static_assert(sizeof(Buffer3DParameters) == 64);

// Hundredths of a decibel to a linear gain: -10000 and below are silence,
// 0 and above full.
float VolumeToGain(int32_t hundredthsOfDecibel);
