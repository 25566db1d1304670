// Every effect file the game ships parses and compiles on the headless GL
// device, and declares what its users set.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "platform/gfx/Direct3D.h"
#include "platform/gfx/effect/Effect.h"
#include "platform/gfx/effect/GlfxParser.h"

namespace
{

std::filesystem::path EffectsFolder()
{
    return (std::filesystem::path(KOVRANT_TEST_DATA) / "../../../content/Data/Effects").lexically_normal();
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EffectFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        direct3d = GfxDirect3D::Create(GFX_SDK_VERSION, GfxBackend::GL);
        ASSERT_NE(direct3d, nullptr);
        GfxPresentParameters pp;
        pp.BackBufferWidth = 16;
        pp.BackBufferHeight = 16;
        pp.BackBufferFormat = GFXFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.Windowed = true;
        ASSERT_EQ(direct3d->CreateDevice(GFXADAPTER_DEFAULT, GFXDEVTYPE_HAL, nullptr,
                                         GFXCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  S_OK);
        ASSERT_EQ(GfxCreateEffectPool(&pool), S_OK);
    }
    void TearDown() override
    {
        if (pool)
            pool->Release();
        if (device)
            device->Release();
        if (direct3d)
            direct3d->Release();
    }

    GfxDirect3D* direct3d = nullptr;
    GfxDevice* device = nullptr;
    GfxEffectPool* pool = nullptr;
};

} // namespace

TEST_F(EffectFilesTest, EveryShippedEffectCompilesAndBeginsWithWhatItsUsersSet)
{
    struct Case
    {
        const char* file;
        std::vector<const char*> parameters; // besides the ones all world effects share
        bool world;                          // drawn by the queue walk with the frame's matrices
    };
    const Case cases[] = {
        {"simple.fx", {"tex0"}, true},
        {"error.fx", {"tex0"}, true},
        {"test.fx", {}, true},
        {"shad2.fx", {}, true},
        {"holey_shadow.fx", {"tex0"}, true},
        {"terrain2.fx", {"tex0", "tex1"}, true},
        {"holey.fx", {"tex0"}, true},
        {"shadow.fx", {"tex0"}, true},
        {"light_nofog.fx", {"tex0"}, true},
        {"particle.fx", {"tex0"}, true},
        {"interface.fx", {"tex0"}, true},
        {"interface2.fx", {"tex0"}, true},
        {"interface3.fx", {"tex0", "tex1", "tex2"}, true},
        {"bloom.fx", {"tex0"}, false},
        {"bloom2.fx", {"tex0"}, false},
        {"blur.fx", {"tex0", "tex1", "SpeedRatio", "Forward"}, false},
        {"skyscape_light.fx", {"tex0"}, false},
        {"sky.fx", {"tex0"}, false},
        {"sun.fx", {"tex0"}, false},
        {"moon.fx", {"tex0"}, false},
        {"volume_cloud.fx", {"tex0"}, false},
    };
    size_t shipped = 0;
    for (const auto& entry : std::filesystem::directory_iterator(EffectsFolder()))
        shipped += entry.path().extension() == ".fx";
    EXPECT_EQ(shipped, std::size(cases)) << "a shipped effect without a case here";

    const char* shared[] = {"g_mViewInv", "g_vLight", "g_vLightColor", "g_vAmbient", "g_vCameraPos"};
    const char* frame[] = {"g_mWorld", "g_mWorldView", "g_mWorldViewProjection", "g_mView", "g_mViewProjection"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = Read(EffectsFolder() / c.file);
        ASSERT_FALSE(text.empty());
        GlfxFile parsed;
        std::string error;
        ASSERT_TRUE(GlfxParse(text.data(), text.size(), &parsed, &error)) << error;
        EXPECT_FALSE(parsed.Techniques.empty());

        for (GfxEffectPool* withPool : {static_cast<GfxEffectPool*>(nullptr), pool}) {
            GfxEffect* effect = nullptr;
            ASSERT_EQ(GfxCreateEffect(device, text.data(), uint32_t(text.size()), nullptr, nullptr, 0, withPool,
                                      &effect, &error),
                      S_OK)
                << error;
            for (const char* name : c.parameters)
                EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
            if (c.world) {
                for (const char* name : shared) {
                    GfxParameterDesc desc;
                    ASSERT_EQ(effect->GetParameterDesc(name, &desc), S_OK) << name;
                    EXPECT_EQ(desc.Flags, withPool ? GFX_PARAMETER_SHARED : 0u) << name;
                }
                for (const char* name : frame)
                    EXPECT_NE(effect->GetParameterByName(nullptr, name), nullptr) << name;
            }
            GfxHandle technique = nullptr;
            ASSERT_EQ(effect->FindNextValidTechnique(nullptr, &technique), S_OK);
            ASSERT_EQ(effect->SetTechnique(technique), S_OK);
            uint32_t passes = 0;
            ASSERT_EQ(device->BeginScene(), S_OK);
            ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
            EXPECT_GE(passes, 1u);
            for (uint32_t i = 0; i < passes; ++i) {
                EXPECT_EQ(effect->BeginPass(i), S_OK);
                EXPECT_EQ(effect->EndPass(), S_OK);
            }
            EXPECT_EQ(effect->End(), S_OK);
            device->EndScene();
            effect->Release();
        }
    }
}
