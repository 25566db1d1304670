// The effect cache in a temporary game folder: identity by the whole name
// string, the "simple.fx" and "error.fx" stand-ins, the pool and the shared
// effect, the "tex%d" handles and SetTextures.
#include "render/EffectManager.h"

#include <gtest/gtest.h>

#include "material_tree.h"
#include "render/DeviceResource.h"
#include "render/TextureManager.h"

using namespace material_tree;

namespace
{

const char kShared[] = "shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;\n"
                       "shared float4x4 g_mViewInv;\n";

// A valid effect whose extra parameter tells which file it came from.
std::string Effect(const std::string& mark, const std::string& more = "")
{
    return "// glfx 1\n" + std::string(kShared) + "float " + mark + ";\n" + more +
           "technique First { pass P0 { Texture[0] = <tex0>; } }\n"
           "technique Second { pass P0 { } pass P1 { } }\n";
}

class EffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeRecordingDevice();
        ASSERT_NE(device, nullptr);
        folder.Write("Data/Effects/simple.fx", Effect("simpleMark", "texture tex0;\n"));
        folder.Write("Data/Effects/error.fx", Effect("errorMark", "texture tex0;\n"));
        folder.Write("Data/Effects/good.fx", Effect("goodMark", "texture tex0, tex1, tex3;\n"));
        folder.Write("Data/Effects/other.fx", Effect("otherMark", "texture tex0;\n"));
        folder.Write("Data/Effects/broken.fx", std::string("float4x4 m : WORLD;\ntechnique T { pass P { } }\n"));
        folder.Write("Data/Textures/error.tga", Tga(1, 1, 0xFFFF00FFu));
        folder.Write("Data/Textures/a.tga", Tga(1, 1, 0xFFFF0000u));
        folder.Write("Data/Textures/b.tga", Tga(1, 1, 0xFF00FF00u));
        folder.Write("Data/Textures/c.tga", Tga(1, 1, 0xFF0000FFu));
        folder.Write("Data/Textures/sky.dds",
                     CubeDds(2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFFFFFFu}));
        textures = new CPTextureManager();
        textures->SetDevice(device);
        effects = new CPEffectManager();
        effects->SetDevice(device);
    }
    void TearDown() override
    {
        delete textures;
        delete effects;
        if (device)
            device->Release();
    }

    static bool Has(const CPSmartPtr<CPEffect>& effect, const char* parameter)
    {
        return effect && effect->GetEffect() && effect->GetEffect()->GetParameterByName(nullptr, parameter);
    }
    static GfxBaseTexture* Bound(const CPSmartPtr<CPEffect>& effect, const char* parameter)
    {
        GfxBaseTexture* texture = nullptr;
        effect->GetEffect()->GetTexture(parameter, &texture);
        if (texture)
            texture->Release();
        return texture;
    }

    GameFolder folder;
    GfxRecordingDevice* device = nullptr;
    CPTextureManager* textures = nullptr;
    CPEffectManager* effects = nullptr;
};

} // namespace

TEST_F(EffectTest, OneEffectPerWholeNameString)
{
    CPSmartPtr<CPEffect> plain = effects->GetEffect("good.fx");
    CPSmartPtr<CPEffect> shared = effects->GetEffect("good.fx,shared");
    CPSmartPtr<CPEffect> other = effects->GetEffect("good.fx,whatever");
    EXPECT_EQ(effects->GetEffect("good.fx").Get(), plain.Get());
    EXPECT_EQ(effects->GetEffect("good.fx,shared").Get(), shared.Get());
    EXPECT_NE(plain.Get(), shared.Get());
    EXPECT_NE(other.Get(), plain.Get()) << "an unknown option still makes its own entry";
    EXPECT_NE(other.Get(), shared.Get());
    for (const auto* e : {&plain, &shared, &other})
        EXPECT_TRUE(Has(*e, "goodMark"));
    EXPECT_EQ(shared->GetClassName(), "CPEffect - good.fx,shared");
    EXPECT_EQ(effects->GetEffectCount(), 3u);

    GfxHandle first = nullptr;
    ASSERT_EQ(plain->GetEffect()->FindNextValidTechnique(nullptr, &first), S_OK);
    EXPECT_EQ(plain->GetEffect()->GetCurrentTechnique(), first) << "the first valid technique is current";
}

TEST_F(EffectTest, MissingFilesGetSimpleAndBrokenOnesGetError)
{
    struct Case
    {
        const char* name;
        const char* mark;
        const char* logged; // the file named in the one report
    };
    const Case cases[] = {
        {"missing.fx", "simpleMark", "missing.fx"},
        {"missing.fx,shared", "simpleMark", "missing.fx"},
        {"broken.fx", "errorMark", "broken.fx"},
        {"broken.fx,shared", "errorMark", "broken.fx"},
        {"", "simpleMark", "Data\\Effects\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CPSmartPtr<CPEffect> effect = effects->GetEffect(c.name);
        EXPECT_TRUE(Has(effect, c.mark));
        EXPECT_EQ(effect->GetName(), std::string(c.mark) == "errorMark" ? std::string("error.fx") : c.name);
        EXPECT_GE(log.Count(c.logged), 1u);
        LogCapture again;
        EXPECT_EQ(effects->GetEffect(c.name).Get(), effect.Get()) << "cached under the requested name";
        EXPECT_TRUE(again.lines.empty());
    }
    // A stand-in never joined the pool, so none of them is the shared effect.
    EXPECT_EQ(effects->GetSharedEffect(), nullptr);
    EXPECT_NE(effects->GetEffect("broken.fx").Get(), effects->GetEffect("error.fx").Get()) << "a separate copy";
}

TEST_F(EffectTest, BrokenStandInsFallFurtherAndAnEffectWithoutOneIsHarmless)
{
    // simple.fx broken: a missing file ends at error.fx.
    folder.Write("Data/Effects/simple.fx", std::string("not ours\n"));
    EXPECT_TRUE(Has(effects->GetEffect("missing.fx"), "errorMark"));

    // Neither stand-in usable: the effect has nothing compiled, and nothing breaks.
    std::filesystem::remove(folder.Root() / "Data/Effects/error.fx");
    LogCapture log;
    CPSmartPtr<CPEffect> nothing = effects->GetEffect("missing2.fx");
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->GetEffect(), nullptr);
    EXPECT_TRUE(nothing->GetTextureHandles().empty());
    uint32_t passes = 7;
    EXPECT_TRUE(FAILED(nothing->Begin(&passes)));
    nothing->SetTextures(textures->GetTextureBlock({"a.tga"}).Get());
    nothing->OnDeviceLost();
    nothing->OnDeviceReset();
    EXPECT_GE(log.Count("missing2.fx"), 1u);
}

TEST_F(EffectTest, TextureHandlesStopAtTheFirstMissingNumber)
{
    struct Case
    {
        const char* file;
        const char* declared;
        size_t handles;
    };
    const Case cases[] = {
        {"t013.fx", "texture tex0, tex1, tex3;\n", 2},
        {"t1.fx", "texture tex1;\n", 0},
        {"t0123.fx", "texture tex3, tex2, tex1, tex0;\n", 4},
        {"none.fx", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        folder.Write(std::string("Data/Effects/") + c.file,
                     "// glfx 1\n" + std::string(c.declared) + "technique T { pass P { } }\n");
        CPSmartPtr<CPEffect> effect = effects->GetEffect(c.file);
        ASSERT_NE(effect->GetEffect(), nullptr);
        ASSERT_EQ(effect->GetTextureHandles().size(), c.handles);
        for (size_t i = 0; i < c.handles; ++i)
            EXPECT_EQ(std::string(effect->GetTextureHandles()[i]), "tex" + std::to_string(i));
    }
}

TEST_F(EffectTest, SetTexturesBindsInOrderAsFarAsBothGo)
{
    CPSmartPtr<CPEffect> effect = effects->GetEffect("good.fx"); // handles tex0, tex1
    CPSmartPtr<CPTextureBlock> three = textures->GetTextureBlock({"a.tga", "b.tga", "c.tga"});
    effect->SetTextures(three.Get());
    EXPECT_EQ(Bound(effect, "tex0"), three->GetTexture(0)->GetBindable());
    EXPECT_EQ(Bound(effect, "tex1"), three->GetTexture(1)->GetBindable());
    EXPECT_EQ(Bound(effect, "tex3"), nullptr) << "tex3 is not one of the handles";

    // A shorter block leaves the later handles as they were.
    CPSmartPtr<CPTextureBlock> cube = textures->GetTextureBlock({"sky.dds,cube"});
    effect->SetTextures(cube.Get());
    ASSERT_NE(cube->GetTexture(0)->GetCubeTexture(), nullptr);
    EXPECT_EQ(Bound(effect, "tex0"), cube->GetTexture(0)->GetCubeTexture()) << "a cube texture binds its cube";
    EXPECT_EQ(Bound(effect, "tex1"), three->GetTexture(1)->GetBindable());
    effect->SetTextures(textures->GetTextureBlock({}).Get());
    EXPECT_EQ(Bound(effect, "tex0"), cube->GetTexture(0)->GetCubeTexture());
}

TEST_F(EffectTest, TheFirstPooledEffectCarriesTheSharedValuesToEveryPooledEffect)
{
    CPSmartPtr<CPEffect> missing = effects->GetEffect("missing.fx,shared"); // simple.fx, no pool
    CPSmartPtr<CPEffect> alone = effects->GetEffect("good.fx");
    EXPECT_EQ(effects->GetSharedEffect(), nullptr);
    CPSmartPtr<CPEffect> first = effects->GetEffect("good.fx,shared");
    CPSmartPtr<CPEffect> second = effects->GetEffect("other.fx,shared");
    ASSERT_EQ(effects->GetSharedEffect(), first->GetEffect());

    const CPSharedEffectHandles& h = effects->GetSharedHandles();
    for (GfxHandle handle : {h.ViewInv, h.Light, h.LightColor, h.Ambient, h.CameraPos})
        EXPECT_NE(handle, nullptr);
    const VECTOR4 light(0.25f, -0.5f, 1.0f, 1.0f);
    ASSERT_EQ(effects->GetSharedEffect()->SetVector(h.Light, &light), S_OK);
    struct Case
    {
        const CPSmartPtr<CPEffect>* effect;
        float expected;
    };
    const Case cases[] = {{&first, 0.25f}, {&second, 0.25f}, {&alone, 0.0f}, {&missing, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE((*c.effect)->GetName());
        VECTOR4 seen;
        ASSERT_EQ((*c.effect)->GetEffect()->GetVector("g_vLight", &seen), S_OK);
        EXPECT_EQ(seen.x, c.expected);
    }
}

TEST_F(EffectTest, EffectsFollowDeviceLossAndStayUsable)
{
    const size_t before = GetDeviceResourceCount();
    {
        CPSmartPtr<CPEffect> effect = effects->GetEffect("good.fx");
        EXPECT_EQ(GetDeviceResourceCount(), before + 1);
        BroadcastDeviceLost();
        BroadcastDeviceReset();
        uint32_t passes = 0;
        ASSERT_EQ(effect->Begin(&passes), S_OK);
        EXPECT_EQ(passes, 1u);
        EXPECT_EQ(effect->GetEffect()->End(), S_OK);
    }
    delete effects;
    effects = nullptr;
    EXPECT_EQ(GetDeviceResourceCount(), before) << "the manager frees its effects";
}

TEST_F(EffectTest, EffectsAndTexturesAskedForBeforeTheDeviceAreMadeWhenItComes)
{
    effects->SetDevice(nullptr);
    textures->SetDevice(nullptr);
    ASSERT_EQ(effects->GetDevice(), nullptr) << "no renderer here either";
    CPSmartPtr<CPEffect> good = effects->GetEffect("good.fx");
    CPSmartPtr<CPEffect> missing = effects->GetEffect("missing.fx");
    CPSmartPtr<CPEffect> broken = effects->GetEffect("broken.fx");
    CPSmartPtr<CPTexture> red = textures->GetTexture("a.tga");
    CPSmartPtr<CPTexture> absent = textures->GetTexture("nothing.tga");
    EXPECT_EQ(good->GetEffect(), nullptr);
    EXPECT_EQ(red->GetTexture(), nullptr);

    effects->SetDevice(device);
    textures->SetDevice(device);
    // The very objects materials already hold are made now, stand-ins included.
    EXPECT_TRUE(Has(good, "goodMark"));
    EXPECT_TRUE(Has(missing, "simpleMark"));
    EXPECT_TRUE(Has(broken, "errorMark"));
    EXPECT_EQ(good->GetTextureHandles().size(), 2u);
    EXPECT_NE(red->GetTexture(), nullptr);
    EXPECT_EQ(red->GetWidth(), 1);
    EXPECT_NE(absent->GetTexture(), nullptr) << "the error texture stands in";
    EXPECT_EQ(effects->GetEffect("good.fx").Get(), good.Get());
    EXPECT_EQ(textures->GetTexture("a.tga").Get(), red.Get());
}
