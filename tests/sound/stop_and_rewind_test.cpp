// What a level leaves playing when it ends: nothing. The table's sounds stop
// and go back to their start; sounds held elsewhere stop where they are.
#include "SoundTestFixture.h"
#include "platform/audio/AudioDevice.h"

using namespace audio_test;

TEST_F(SoundTest, StopAndRewindAllSilencesTheTableAndEveryLiveSound)
{
    WriteWave("a.wav", Tone(kRate));
    WriteWave("b.wav", Tone(kRate));
    auto audio = StartAudio("engine;a.wav\n");
    CPSmartPtr<CNSound> table = audio->GetSound("engine");
    CPSmartPtr<CNSound> own;
    audio->CreateSound(own, "b.wav", 0, 1);
    ASSERT_TRUE(table && own);

    table->Play(0, DSBPLAY_LOOPING);
    own->Play(0, DSBPLAY_LOOPING);
    Render(*audio->GetDevice(), 2048);
    uint32_t play = 0, write = 0;
    ASSERT_EQ(table->GetBuffer()->GetCurrentPosition(&play, &write), S_OK);
    ASSERT_GT(play, 0u);

    audio->StopAndRewindAll();
    EXPECT_FALSE(table->IsPlaying());
    EXPECT_FALSE(own->IsPlaying());
    ASSERT_EQ(table->GetBuffer()->GetCurrentPosition(&play, &write), S_OK);
    EXPECT_EQ(play, 0u);
}
