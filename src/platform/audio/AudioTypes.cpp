#include "platform/audio/AudioTypes.h"

#include <cmath>
#include <cstring>

WaveFormat WaveFormat::Pcm(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample)
{
    WaveFormat format;
    format.formatTag = WAVE_FORMAT_PCM;
    format.channels = channels;
    format.samplesPerSecond = samplesPerSecond;
    format.bitsPerSample = bitsPerSample;
    format.blockAlign = uint16_t(channels * (bitsPerSample / 8));
    format.averageBytesPerSecond = samplesPerSecond * format.blockAlign;
    return format;
}

bool WaveFormat::IsPcm() const
{
    if (formatTag == WAVE_FORMAT_PCM)
        return true;
    if (formatTag != WAVE_FORMAT_EXTENSIBLE || extra.size() < 22)
        return false;
    // The extensible form names its sample format by a GUID after the valid
    // bits and the channel mask; PCM's is 00000001-0000-0010-8000-00AA00389B71.
    static const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return std::memcmp(extra.data() + 6, kPcmSubFormat, 16) == 0;
}

float VolumeToGain(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= DSBVOLUME_MIN)
        return 0.0f;
    if (hundredthsOfDecibel >= DSBVOLUME_MAX)
        return 1.0f;
    return std::pow(10.0f, float(hundredthsOfDecibel) / 2000.0f);
}

const char* AudioResultName(HRESULT result)
{
    switch (result) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case DSERR_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    case DSERR_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case DSERR_UNSUPPORTED: return "DSERR_UNSUPPORTED";
    case DSERR_NOINTERFACE: return "DSERR_NOINTERFACE";
    case DSERR_CONTROLUNAVAIL: return "DSERR_CONTROLUNAVAIL";
    case DSERR_INVALIDCALL: return "DSERR_INVALIDCALL";
    case DSERR_BADFORMAT: return "DSERR_BADFORMAT";
    case DSERR_NODRIVER: return "DSERR_NODRIVER";
    case DSERR_BUFFERLOST: return "DSERR_BUFFERLOST";
    case E_ABORT: return "E_ABORT";
    default: return "E_FAIL";
    }
}
