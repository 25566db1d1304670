// A program's uniforms are set every frame by the effects that drive it:
// setting one the program already holds allocates nothing, whatever the
// length of its name. Allocations are counted through the address
// sanitizer's allocation hook (the test build has it).
#include <gtest/gtest.h>

#include "MallocHook.h"

#include "platform/gfx/RecordingDevice.h"

TEST(ProgramUniforms, SettingAUniformTheProgramHoldsAllocatesNothing)
{
    if (!AllocationCounter::Available())
        GTEST_SKIP() << "allocations are counted in the sanitizer build";
    GfxPresentParameters pp;
    pp.BackBufferWidth = 16;
    pp.BackBufferHeight = 16;
    pp.BackBufferFormat = GFXFMT_A8R8G8B8;
    GfxRecordingDevice* device = GfxRecordingDevice::Create(nullptr, pp);
    ASSERT_NE(device, nullptr);
    GfxProgram* program = nullptr;
    ASSERT_EQ(device->CreateProgram(nullptr, "out vec4 c; void main() { c = vec4(1.0); }", &program, nullptr), S_OK);

    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int32_t stage = 2;
    // Names past the short-string length, as the effects' matrices have.
    const char* const floats[] = {"g_mWorldViewProjection", "g_mViewProjection", "w"};
    const char* const ints[] = {"a_sampler_with_a_long_name", "s"};
    auto setAll = [&] {
        for (const char* name : floats)
            program->SetFloats(name, matrix, 16);
        for (const char* name : ints)
            program->SetInts(name, &stage, 1);
    };
    setAll();
    AllocationCounter::Start();
    for (int frame = 0; frame < 10; ++frame)
        setAll();
    EXPECT_EQ(AllocationCounter::Stop(), 0);
    ASSERT_NE(program->FindUniform("g_mWorldViewProjection"), nullptr);
    EXPECT_EQ(program->FindUniform("g_mWorldViewProjection")->floats.size(), 16u);
    EXPECT_EQ(program->FindUniform("s")->ints, std::vector<int32_t>{2});

    program->Release();
    device->Release();
}
