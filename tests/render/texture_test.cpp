// The texture cache and texture blocks in a temporary game folder: identity
// by name and by ordered list, the loose-file probe and its "jpg"
// alternative in the archives, the error texture, "nomip", "cube", texlod.
#include "BuiltGameFiles.h"
#include "render/TextureManager.h"

#include <cstdlib>
#include <gtest/gtest.h>

#include "LimitedAccount.h"
#include "core/MemoryAccount.h"
#include "core/Settings.h"
#include "material_tree.h"
#include "platform/gfx/GfxResources.h"

using namespace material_tree;

namespace
{

constexpr uint32_t kErrorColour = 0xFFFF00FFu;

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = MakeRecordingDevice();
        ASSERT_NE(device, nullptr);
        folder.Write("Data/Textures/error.tga", Tga(2, 2, kErrorColour));
        folder.Write("Data/Textures/road.tga", Tga(4, 4, 0xFFFF0000u));
        manager = new CPTextureManager();
        manager->SetDevice(device);
    }
    void TearDown() override
    {
        delete manager;
        texlod = -1;
        if (device)
            device->Release();
    }

    GameFolder folder;
    GfxRecordingDevice* device = nullptr;
    CPTextureManager* manager = nullptr;
};

uint32_t Rgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

// JPG colours come back close, not exact: which channel dominates.
char Dominant(uint32_t argb)
{
    const int r = int(argb >> 16 & 0xFF), g = int(argb >> 8 & 0xFF), b = int(argb & 0xFF);
    if (r > 160 && g < 90 && b < 90)
        return 'r';
    if (g > 160 && r < 90 && b < 90)
        return 'g';
    if (b > 160 && r < 90 && g < 90)
        return 'b';
    return '?';
}

} // namespace

TEST_F(TextureTest, VideoEntriesExistBeforeAnyRequest)
{
    EXPECT_EQ(manager->GetTextureCount(), 2u);
    EXPECT_EQ(GetTextureManager(), manager);
    LogCapture log;
    CPSmartPtr<CPTexture> video = manager->GetTexture("video");
    CPSmartPtr<CPTexture> video1 = manager->GetTexture("video1");
    ASSERT_TRUE(video && video1);
    EXPECT_NE(video.Get(), video1.Get());
    EXPECT_EQ(video->GetTexture(), nullptr) << "empty until a player fills it";
    EXPECT_EQ(manager->GetTextureCount(), 2u) << "nothing was loaded";
    EXPECT_TRUE(log.lines.empty());

    // A player hands its picture over; materials naming "video" see it.
    GfxTexture* picture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, 0, GFXFMT_X8R8G8B8, GFXPOOL_MANAGED, &picture, nullptr), S_OK);
    video->SetVideoTexture(picture, "VIDEO");
    picture->Release();
    EXPECT_EQ(manager->GetTexture("video")->GetBindable(), picture);
    EXPECT_EQ(video->GetClassName(), "CPTexture - VIDEO");
    EXPECT_EQ(video->GetWidth(), 8);
}

TEST_F(TextureTest, OneTexturePerNameStringAndOneBlockPerOrderedList)
{
    CPSmartPtr<CPTexture> road = manager->GetTexture("road.tga");
    EXPECT_EQ(manager->GetTexture("road.tga").Get(), road.Get());
    EXPECT_NE(manager->GetTexture("road.tga,nomip").Get(), road.Get()) << "options make another entry";
    EXPECT_NE(manager->GetTexture("Road.tga").Get(), road.Get()) << "names compare exactly";
    EXPECT_EQ(road->GetClassName(), "CPTexture - road.tga");

    folder.Write("Data/Textures/a.tga", Tga(1, 1, 0xFF00FF00u));
    folder.Write("Data/Textures/b.tga", Tga(1, 1, 0xFF0000FFu));
    CPSmartPtr<CPTextureBlock> ab = manager->GetTextureBlock({"a.tga", "b.tga"});
    CPSmartPtr<CPTextureBlock> ba = manager->GetTextureBlock({"b.tga", "a.tga"});
    CPSmartPtr<CPTextureBlock> empty = manager->GetTextureBlock({});
    struct Case
    {
        std::vector<std::string> names;
        CPTextureBlock* expected;
    };
    const Case cases[] = {
        {{"a.tga", "b.tga"}, ab.Get()},
        {{"b.tga", "a.tga"}, ba.Get()},
        {{}, empty.Get()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->GetTextureBlock(c.names).Get(), c.expected) << c.names.size();
    EXPECT_NE(ab.Get(), ba.Get());
    EXPECT_EQ(manager->GetBlockCount(), 3u);
    ASSERT_EQ(ab->GetCount(), 2);
    EXPECT_EQ(ab->GetTexture(0), manager->GetTexture("a.tga").Get());
    EXPECT_EQ(ab->GetTexture(1), manager->GetTexture("b.tga").Get());
    EXPECT_EQ(ab->GetTexture(2), nullptr);
    EXPECT_EQ(empty->GetCount(), 0);
}

TEST_F(TextureTest, LooseFileFirstOtherwiseTheJpgAlternative)
{
    // The archive holds a jpg for road.tga too; the loose tga wins. only.tga
    // exists only as a jpg in the archive; arch.tga only as a tga there,
    // which the loose-file probe never sees.
    folder.MountArchive({{"Textures/road.jpg", Jpg(8, 8, 0x00FF00)},
                         {"Textures/only.jpg", Jpg(8, 8, 0x0000FF)},
                         {"Textures/arch.tga", Tga(2, 2, 0xFF00FF00u)}});
    folder.Write("Data/Textures/loose.jpg", Jpg(8, 8, 0x00FF00));
    struct Case
    {
        const char* name;
        char colour; // dominant channel, 'e' for the error texture
    };
    const Case cases[] = {
        {"road.tga", 'r'},  {"only.tga", 'b'}, {"only.dds", 'b'}, {"only.jpg", 'b'},
        {"loose.tga", 'g'}, {"arch.tga", 'e'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CPSmartPtr<CPTexture> texture = manager->GetTexture(c.name);
        ASSERT_TRUE(texture);
        ASSERT_NE(texture->GetTexture(), nullptr);
        if (c.colour == 'e') {
            EXPECT_EQ(Rgb(FirstTexel(texture->GetTexture())), Rgb(kErrorColour));
            EXPECT_EQ(log.Count(c.name), 1u);
        } else {
            EXPECT_EQ(Dominant(FirstTexel(texture->GetTexture())), c.colour);
            EXPECT_TRUE(log.lines.empty());
        }
    }
    EXPECT_EQ(CPTexture::ResolveTexturePath("road.tga"), "Data\\Textures\\road.tga");
    EXPECT_EQ(CPTexture::ResolveTexturePath("only.tga"), "Data\\Textures\\only.jpg");
}

TEST_F(TextureTest, WhatCannotBeReadBecomesItsOwnCopyOfTheErrorTexture)
{
    folder.Write("Data/Textures/broken.tga", std::string("not an image at all"));
    folder.MakeFolder("Data/Textures/folder.tga");
    CPSmartPtr<CPTexture> error = manager->GetTexture("error.tga");
    struct Case
    {
        const char* name;
    };
    // The empty name and names shorter than an extension have no
    // alternative; a folder is not a texture file.
    const Case cases[] = {{"missing.tga"}, {"broken.tga"}, {""}, {"ab"}, {"folder.tga"}, {"x.tga,cube"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CPSmartPtr<CPTexture> texture = manager->GetTexture(c.name);
        ASSERT_TRUE(texture);
        EXPECT_NE(texture.Get(), error.Get()) << "a separate copy";
        ASSERT_NE(texture->GetTexture(), nullptr);
        EXPECT_EQ(Rgb(FirstTexel(texture->GetTexture())), Rgb(kErrorColour));
        EXPECT_EQ(texture->GetName(), "error.tga");
        EXPECT_GE(log.Count("\"" + std::string(c.name) + "\""), 1u) << "the report names the file";
        EXPECT_EQ(log.Count("error.tga"), 1u);
        // Cached under the requested name: asked again, nothing is read or reported.
        LogCapture again;
        EXPECT_EQ(manager->GetTexture(c.name).Get(), texture.Get());
        EXPECT_TRUE(again.lines.empty());
    }
}

TEST_F(TextureTest, WithoutAnErrorTextureTheEntryStaysEmpty)
{
    std::filesystem::remove(folder.Root() / "Data/Textures/error.tga");
    LogCapture log;
    CPSmartPtr<CPTexture> texture = manager->GetTexture("missing.tga");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetBindable(), nullptr);
    EXPECT_EQ(log.Count("error.tga"), 2u) << "the stand-in and its own failure";
}

TEST_F(TextureTest, NomipCubeAndTexlod)
{
    const uint32_t faces[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFFFFFFu};
    folder.Write("Data/Textures/sky.dds", CubeDds(4, faces));
    struct Case
    {
        int texlod;
        const char* name;
        uint32_t levels;
        uint32_t lod;
    };
    const Case cases[] = {
        {-1, "road.tga", 3, 0},
        {1, "road.tga", 3, 1},
        {2, "road.tga", 3, 2},
        {1, "road.tga,nomip", 1, 0},
        {-1, "road.tga,nomip", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " texlod " + std::to_string(c.texlod));
        texlod = c.texlod;
        CPTextureManager fresh;
        fresh.SetDevice(device);
        CPSmartPtr<CPTexture> texture = fresh.GetTexture(c.name);
        ASSERT_NE(texture->GetTexture(), nullptr);
        EXPECT_FALSE(texture->IsCube());
        EXPECT_EQ(texture->GetTexture()->GetLevelCount(), c.levels);
        EXPECT_EQ(texture->GetTexture()->GetLOD(), c.lod);
        EXPECT_EQ(texture->GetWidth(), 4);
        EXPECT_EQ(texture->GetHeight(), 4);
    }
    texlod = 1;
    CPSmartPtr<CPTexture> cube = manager->GetTexture("sky.dds,cube");
    EXPECT_TRUE(cube->IsCube());
    EXPECT_EQ(cube->GetTexture(), nullptr);
    ASSERT_NE(cube->GetCubeTexture(), nullptr);
    EXPECT_EQ(cube->GetBindable(), cube->GetCubeTexture());
    EXPECT_EQ(Rgb(FirstTexel(cube->GetCubeTexture(), 2)), 0x0000FFu) << "faces in file order";
    EXPECT_EQ(cube->GetCubeTexture()->GetLOD(), 0u) << "texlod applies to 2D textures only";
    EXPECT_EQ(cube->GetWidth(), 4);
}

TEST_F(TextureTest, TheBuiltErrorTextureAndDemoTexturesLoad)
{
    const std::string tool = std::string(KOVRANT_TOOLS_DIR) + "/maketextures";
    ASSERT_TRUE(ToolIsBuilt("maketextures"));
    const std::string out = (folder.Root() / "Data" / "Textures").string();
    ASSERT_EQ(std::system(("\"" + tool + "\" \"" + out + "\"").c_str()), 0);
    struct Case
    {
        const char* name;
        int size;
    };
    const Case cases[] = {{"error.tga", 16}, {"white.tga", 4}, {"noise.tga", 64}, {"blurmask_2.tga", 64},
                          {"mapblur.tga", 64}, {"mapblur2.tga", 64}};
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPSmartPtr<CPTexture> texture = manager->GetTexture(c.name);
        ASSERT_NE(texture->GetTexture(), nullptr);
        EXPECT_EQ(texture->GetWidth(), c.size);
        EXPECT_EQ(texture->GetName(), c.name);
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(FirstTexel(manager->GetTexture("white.tga")->GetTexture()), 0xFFFFFFFFu);
}

// What a new texture holds is charged to the memory account in force before
// the picture is decoded, when the scope's caches count; refused, nothing is
// made or cached, and the same name loads later as ever.
TEST_F(TextureTest, ANewTextureIsChargedBeforeItIsDecoded)
{
    folder.Write("Data/Textures/big.tga", Tga(64, 64, 0xFF00FF00u));
    auto account = std::make_shared<LimitedAccount>(1000);
    {
        CPMemoryChargeScope scope(account, true);
        // 4 by 4 texels of 4 bytes, a third more for the levels, twice kept.
        ASSERT_TRUE(manager->GetTexture("road.tga"));
        EXPECT_EQ(account->held, 170u);
        ASSERT_TRUE(manager->GetTexture("road.tga,nomip"));
        EXPECT_EQ(account->held, 170u + 128u);
        ASSERT_TRUE(manager->GetTexture("road.tga"));
        EXPECT_EQ(account->held, 298u) << "a cached texture holds nothing new";
        const size_t cached = manager->GetTextureCount();
        LogCapture log;
        EXPECT_FALSE(manager->GetTexture("big.tga"));
        EXPECT_FALSE(manager->GetTextureBlock({"road.tga"})) << "nothing new once refused";
        EXPECT_EQ(manager->GetTextureCount(), cached);
        EXPECT_TRUE(log.lines.empty()) << "no stand-in is made for a refused texture";
    }
    {
        CPMemoryChargeScope scope(account, false);
        ASSERT_TRUE(manager->GetTexture("road.tga,1"));
        EXPECT_EQ(account->held, 298u) << "caches count only where the scope says";
    }
    CPSmartPtr<CPTexture> big = manager->GetTexture("big.tga");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetWidth(), 64);
    EXPECT_EQ(Rgb(FirstTexel(big->GetTexture())), 0x00FF00u);
}
