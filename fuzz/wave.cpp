// Fuzz target: WAVE files, from the RIFF reader through the sound buffers'
// file to a buffer of a loopback sound device filled with the data and
// played for a moment.
#include "FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/RiffWave.h"
#include "sound/WaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    static AudioDevice* device = [] {
        static std::unique_ptr<AudioDevice> made;  // closed at exit
        AudioDevice::CreateLoopback(22050, &made);
        return made.get();
    }();

    WaveFileLayout layout;
    std::string error;
    const bool readable = ReadWaveLayout(data, size, &layout, &error);
    FUZZ_CHECK(readable || !error.empty());
    if (readable) {
        // What the layout names lies inside the file.
        FUZZ_CHECK(layout.dataOffset <= size && layout.dataSize <= size - layout.dataOffset);
        FUZZ_CHECK(layout.dataSize <= layout.declaredDataSize);
        FUZZ_CHECK(layout.format.extra.size() == layout.format.extraSize);
    }

    CPWaveFile wave;
    const HRESULT opened = wave.OpenMemory(data, size, "fuzz.wav");
    FUZZ_CHECK(SUCCEEDED(opened) == readable);
    if (FAILED(opened))
        return 0;
    FUZZ_CHECK(wave.GetFormat() && wave.GetSize() == layout.dataSize);
    // Read in odd-sized steps: everything once, then nothing.
    std::vector<uint8_t> bytes(wave.GetSize());
    uint32_t total = 0, read = 0;
    uint8_t step[7];
    while (SUCCEEDED(wave.Read(step, sizeof step, &read)) && read > 0) {
        FUZZ_CHECK(total + read <= bytes.size());
        std::memcpy(bytes.data() + total, step, read);
        total += read;
    }
    FUZZ_CHECK(total == wave.GetSize());
    FUZZ_CHECK(total == 0 || std::memcmp(bytes.data(), data + layout.dataOffset, total) == 0);

    FUZZ_CHECK(device);
    SoundBufferDesc desc;
    desc.flags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME | (wave.GetFormat()->channels == 1 ? DSBCAPS_CTRL3D : 0);
    desc.bufferBytes = wave.GetSize();
    desc.format = wave.GetFormat();
    std::unique_ptr<SoundBuffer> buffer;
    if (FAILED(device->CreateSoundBuffer(desc, &buffer))) {
        FUZZ_CHECK(!buffer);
        return 0;
    }
    // Made only for what the device can play.
    FUZZ_CHECK(buffer && wave.GetFormat()->IsPcm() && wave.GetSize() >= DSBSIZE_MIN);
    FUZZ_CHECK(wave.GetFormat()->channels == 1 || wave.GetFormat()->channels == 2);
    void* area = nullptr;
    uint32_t areaBytes = 0;
    FUZZ_CHECK(SUCCEEDED(buffer->Lock(0, desc.bufferBytes, &area, &areaBytes)) && areaBytes == desc.bufferBytes);
    wave.ResetFile();
    FUZZ_CHECK(SUCCEEDED(wave.Read(area, areaBytes, &read)) && read == areaBytes);
    FUZZ_CHECK(SUCCEEDED(buffer->Unlock(area, areaBytes)));
    FUZZ_CHECK(SUCCEEDED(buffer->Play(0, 0, DSBPLAY_LOOPING)));
    float out[2 * 64];
    FUZZ_CHECK(SUCCEEDED(device->RenderSamples(out, 64)));
    return 0;
}
