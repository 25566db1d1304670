// Fuzz target: the sound table "Data\Sounds\Sounds.dat", parsed and read
// into the table of an audio object on a loopback device. The working
// folder holds no sounds (the fuzzer's own files live there, so it is not
// changed): every line's file fails to load, through the same checks and
// reads a real file would meet first.
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/audio/AudioDevice.h"
#include "sound/Audio.h"
#include "sound/SoundTable.h"

namespace
{
std::unique_ptr<CNAudio> g_audio;  // the device closes at exit

CNAudio* MakeAudio()
{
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
    // One entry a name, each without a sound, and nothing half made.
    FUZZ_CHECK(audio->GetSoundCount() == last.size());
    for (const auto& [name, line] : last)
        FUZZ_CHECK(!audio->GetSound(name));
    FUZZ_CHECK(audio->GetSoundCount() == last.size());
    FUZZ_CHECK(CNSound::GetLiveList().empty());
    audio->ReleaseAllSounds();
    return 0;
}
