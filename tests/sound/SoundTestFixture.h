#pragma once
// A scratch game folder for the sound tests, with the sound device opened
// as a loopback device (so tests can listen) and the settings at their
// defaults before and after every test.
#include <string>
#include <vector>

#include "AudioListening.h"
#include "core/Settings.h"
#include "core/TempGameFolder.h"
#include "platform/audio/RiffWave.h"
#include "sound/Audio.h"

class SoundTest : public TempGameFolderTest
{
protected:
    SoundTest() : TempGameFolderTest("kovrant_sound") {}

    void SetUp() override
    {
        TempGameFolderTest::SetUp();
        CPSettings::RestoreDefaults();
        m_previousLoopback = UseLoopbackAudioOutput(true);
    }
    void TearDown() override
    {
        UseLoopbackAudioOutput(m_previousLoopback);
        CPSettings::RestoreDefaults();
        TempGameFolderTest::TearDown();
    }

    // A 16-bit mono WAVE file of "Data/Sounds" holding the samples.
    static void WriteWave(const std::string& name, const std::vector<int16_t>& samples)
    {
        const WaveFormat format = WaveFormat::Pcm(1, audio_test::kRate, 16);
        WriteFile("Data/Sounds/" + name, BuildWaveFile(format, samples.data(), samples.size() * 2));
    }

    // Writes "Sounds.dat" and brings a device up with it.
    std::unique_ptr<CNAudio> StartAudio(const std::string& soundTable)
    {
        WriteFile("Data/Sounds/Sounds.dat", Text(soundTable));
        auto audio = std::make_unique<CNAudio>();
        EXPECT_EQ(audio->Init(nullptr), S_OK);
        return audio;
    }

    static int32_t VolumeOf(const CPSmartPtr<CNSound>& sound)
    {
        int32_t volume = 1;
        EXPECT_EQ(sound->GetBuffer()->GetVolume(&volume), S_OK);
        return volume;
    }

private:
    bool m_previousLoopback = false;
};
