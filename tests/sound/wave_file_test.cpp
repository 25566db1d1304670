// The WAVE file of the sound buffers: opening by game path, reading the data
// from the start as often as asked, and the write mode's finished header.
#include "SoundTestFixture.h"
#include "sound/WaveFile.h"

using namespace audio_test;

using WaveFileTest = SoundTest;

TEST_F(WaveFileTest, ReadsTheDataOnceAfterEachReset)
{
    const uint8_t samples[6] = {10, 20, 30, 40, 50, 60};
    WriteFile("Data/Sounds/Eight.WAV", BuildWaveFile(WaveFormat::Pcm(1, 11025, 8), samples, sizeof samples));
    CPWaveFile wave;
    ASSERT_EQ(wave.Open("data\\sounds\\eight.wav", nullptr, WAVEFILE_READ), S_OK);
    ASSERT_NE(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.GetFormat()->blockAlign, 1);
    EXPECT_EQ(wave.GetFormat()->extraSize, 0);
    EXPECT_EQ(wave.GetSize(), 6u);

    uint8_t out[10] = {};
    uint32_t read = 0;
    ASSERT_EQ(wave.Read(out, 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    ASSERT_EQ(wave.Read(out + 4, 10, &read), S_OK);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(samples, samples + 6));
    ASSERT_EQ(wave.Read(out, 10, &read), S_OK);
    EXPECT_EQ(read, 0u);  // past the end: nothing
    ASSERT_EQ(wave.ResetFile(), S_OK);
    ASSERT_EQ(wave.Read(out, 10, &read), S_OK);
    EXPECT_EQ(read, 6u);

    EXPECT_EQ(wave.Read(nullptr, 1, &read), E_INVALIDARG);
    EXPECT_EQ(wave.Read(out, 1, nullptr), E_INVALIDARG);
    ASSERT_EQ(wave.Close(), S_OK);
    EXPECT_EQ(wave.ResetFile(), CO_E_NOTINITIALIZED);
}

TEST_F(WaveFileTest, OpenFailsCleanlyForNoNameNoFileAndBadHeaders)
{
    Bytes fourteen = BuildWaveFile(WaveFormat::Pcm(1, kRate, 16), "abcd", 4);
    fourteen[16] = 14;
    WriteFile("Data/Sounds/fourteen.wav", fourteen);
    CPWaveFile wave;
    EXPECT_EQ(wave.Open(nullptr, nullptr, WAVEFILE_READ), E_INVALIDARG);
    EXPECT_EQ(wave.Open("Data\\Sounds\\none.wav", nullptr, WAVEFILE_READ), E_FAIL);
    EXPECT_FALSE(wave.GetError().empty());
    EXPECT_EQ(wave.Open("Data\\Sounds\\fourteen.wav", nullptr, WAVEFILE_READ), E_FAIL);
    EXPECT_EQ(wave.GetError(), "the format chunk is shorter than 16 bytes");
    EXPECT_EQ(wave.GetFormat(), nullptr);
    EXPECT_EQ(wave.ResetFile(), CO_E_NOTINITIALIZED);
}

TEST_F(WaveFileTest, WritingLeavesAHeaderWithAnEmptyDataChunk)
{
    const WaveFormat format = WaveFormat::Pcm(2, 44100, 16);
    std::filesystem::create_directories("Data");
    CPWaveFile wave;
    ASSERT_EQ(wave.Open("Data\\Made.wav", &format, WAVEFILE_WRITE), S_OK);
    ASSERT_EQ(wave.Close(), S_OK);
    const Bytes file = ReadFile("Data/Made.wav");
    WaveFileLayout layout;
    std::string error;
    ASSERT_TRUE(ReadWaveLayout(file.data(), file.size(), &layout, &error)) << error;
    EXPECT_EQ(layout.format.samplesPerSecond, 44100u);
    EXPECT_EQ(layout.dataSize, 0u);
    EXPECT_EQ(Bytes(file.begin() + 36, file.begin() + 48), Bytes({'f', 'a', 'c', 't', 4, 0, 0, 0, 0, 0, 0, 0}));
}
