// Fuzz target: the sound table "Data\Sounds\Sounds.dat", parsed and read
// into the table of an audio object on a loopback device, in a scratch game
// folder that holds one sound file, "a.wav" (64 samples, 128 bytes).
#include "FuzzSupport.h"

#include <cstdint>
#include <map>
#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/RiffWave.h"
#include "sound/Audio.h"
#include "sound/SoundTable.h"

namespace
{
std::unique_ptr<CNAudio> g_audio;  // the device closes at exit

CNAudio* MakeAudio()
{
    FuzzEnterGameFolder();
    std::filesystem::create_directories("Data/Sounds");
    const int16_t samples[64] = {0, 1000, 2000, 1000, 0, -1000, -2000, -1000};
    const std::vector<uint8_t> wave = BuildWaveFile(WaveFormat::Pcm(1, 22050, 16), samples, sizeof samples);
    FuzzWriteFile("Data/Sounds/a.wav", wave.data(), wave.size());
    UseLoopbackAudioOutput(true);
    g_audio = std::make_unique<CNAudio>();
    g_audio->Init(nullptr);
    return g_audio.get();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzMuteMessageLog();
    static CNAudio* audio = MakeAudio();
    FUZZ_CHECK(audio && audio->GetDevice());

    const char* text = reinterpret_cast<const char*>(data);
    const std::vector<SoundTableLine> lines = ParseSoundTable(text, size);
    std::map<std::string, const SoundTableLine*> last;
    for (const SoundTableLine& line : lines) {
        FUZZ_CHECK(line.mode == 0 || line.mode == 1);
        last[line.name] = &line;
    }
    audio->LoadSoundTable(text, size);
    FUZZ_CHECK(audio->GetSoundCount() == last.size());
    // Every line made at most one sound, and only of the one file there is.
    FUZZ_CHECK(CNSound::GetLiveList().size() <= lines.size());
    for (CNSound* sound : CNSound::GetLiveList())
        FUZZ_CHECK(sound->IsLoaded() && sound->GetDataSize() == 128);
    // A name holds the sound of its last line.
    for (const auto& [name, line] : last)
        if (CPSmartPtr<CNSound> sound = audio->GetSound(name))
            FUZZ_CHECK(sound->GetMode() == line->mode && sound->Has3DBuffer() == (line->mode == 1));
    FUZZ_CHECK(audio->GetSoundCount() == last.size());

    // The next input starts from an empty table and no sounds.
    audio->ReleaseAllSounds();
    while (!CNSound::GetLiveList().empty())
        delete CNSound::GetLiveList().back();
    return 0;
}
