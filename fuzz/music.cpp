// Fuzz target: a music file as the music player opens and streams it
// (libsndfile decodes; our decoder keeps one or two channels, scales and
// clips). The file is read through in the player's buffer size, rewound and
// read again.
#include "FuzzSupport.h"

#include <vector>

#include "platform/audio/MusicDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEnterGameFolder();
    FuzzWriteFile("music.bin", data, size);
    std::string error;
    std::unique_ptr<MusicDecoder> decoder = OpenMusicFile("music.bin", &error);
    if (!decoder) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(decoder->GetChannels() == 1 || decoder->GetChannels() == 2);
    FUZZ_CHECK(decoder->GetRate() > 0);
    // A quarter of a second at 44.1 kHz, as the player asks; at most a few
    // hundred buffers, so a file claiming hours of sound stays quick.
    const size_t framesPerBuffer = 11025;
    std::vector<int16_t> buffer(framesPerBuffer * 2);
    auto readThrough = [&] {
        for (int i = 0; i < 200; ++i) {
            const size_t got = decoder->Read(buffer.data(), framesPerBuffer);
            FUZZ_CHECK(got <= framesPerBuffer);
            if (got == 0)
                break;
        }
    };
    readThrough();
    // Some formats cannot rewind exactly; reading again need only be safe.
    if (decoder->Seek(0))
        readThrough();
    return 0;
}
