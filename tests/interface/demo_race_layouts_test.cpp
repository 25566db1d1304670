// The race's demo layouts as the build assembles them: the heads-up display
// has a window for every name the race's display functions show, hide and
// move (the goods' names among them) and the text fields they fill; the
// shop has its buttons and a window for every goods of the catalogue
// (shop.txt), which the display has too; every window shows a part of
// hud.tga that is not empty; the count-down is large in the middle of the
// screen; every goods' description, laid out in the shop's font, stays
// inside its box.
#include "BuiltGameFiles.h"
#include "InterfaceTestFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "interface/Window.h"
#include "platform/gfx/image/TgaReader.h"

namespace fs = std::filesystem;

namespace
{

const fs::path kGame = fs::path(KOVRANT_GAME_DIR);

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kWeapons[] = {"lgun", "lgun2x", "gauss", "shotgun", "mgun", "mgun2x",
                                "hmgun", "rlauncher", "ssrlauncher", "plasma", "firethrower", "autoshotgun"};
const char* const kEquipment[] = {"analyzer", "repair", "laser", "bullets", "firerate", "damage", "regeneration"};

// The key of every goods' description in the shipped catalogue: the field
// before the last (the mission it is offered from).
std::vector<std::string> DescriptionKeys()
{
    std::vector<std::string> keys;
    std::ifstream in(kGame / "Data" / "shop.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t last = line.rfind(';');
        if (line.rfind("//", 0) == 0 || line.rfind("preset;", 0) == 0 || last == std::string::npos || last == 0)
            continue;
        const size_t before = line.rfind(';', last - 1);
        if (before != std::string::npos)
            keys.push_back(line.substr(before + 1, last - before - 1));
    }
    return keys;
}

// The shipped text table (key~text).
std::map<std::string, std::string> TextTable()
{
    std::map<std::string, std::string> table;
    std::ifstream in(kGame / "Data" / "strings.txt", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t tilde = line.find('~');
        if (tilde != std::string::npos && line.rfind("//", 0) != 0)
            table[line.substr(0, tilde)] = line.substr(tilde + 1);
    }
    return table;
}

// The kind and name of every goods of the shipped catalogue.
std::vector<std::pair<std::string, std::string>> ShopGoods()
{
    std::vector<std::pair<std::string, std::string>> goods;
    std::ifstream in(kGame / "Data" / "shop.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("//", 0) == 0 || line.rfind("preset;", 0) == 0)
            continue;
        const size_t first = line.find(';'), second = line.find(';', first + 1);
        if (first != std::string::npos && second != std::string::npos)
            goods.emplace_back(line.substr(0, first), line.substr(first + 1, second - first - 1));
    }
    return goods;
}

class DemoRaceLayoutsTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GameFolderHas("Data/Interface/hud1024.int"));
        InterfaceTest::SetUp();
        ASSERT_FALSE(ShopGoods().empty()) << "the game folder's shop.txt offers nothing";
        for (const char* layout : {"hud1024.int", "gamemenu1024.int"})
            WriteFile(std::string("Data/Interface/") + layout, ReadBytes(kGame / "Data" / "Interface" / layout));
        const std::vector<uint8_t> atlas = ReadBytes(kGame / "Data" / "Textures" / "hud.tga");
        std::string error;
        ASSERT_TRUE(GfxReadTga(atlas.data(), atlas.size(), &m_atlas, &error)) << error;
    }

    // Some texel of the part of hud.tga the window shows is not see-through.
    void ExpectShowsSomething(const CPWindow& window)
    {
        const GfxImageSurface& atlas = m_atlas.Faces.at(0).at(0);
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (int i = 0; i < 4; ++i) {
            const CPVertex& v = window.GetVertices()[i];
            u0 = std::min(u0, v.u0), u1 = std::max(u1, v.u0), v0 = std::min(v0, v.v0), v1 = std::max(v1, v.v0);
        }
        ASSERT_GE(u0, 0.0f) << window.GetName();
        ASSERT_LE(u1, 1.0f) << window.GetName();
        ASSERT_LE(v1, 1.0f) << window.GetName();
        bool seen = false;
        for (uint32_t y = uint32_t(v0 * float(atlas.Height)); y < uint32_t(v1 * float(atlas.Height)) && !seen; ++y)
            for (uint32_t x = uint32_t(u0 * float(atlas.Width)); x < uint32_t(u1 * float(atlas.Width)); ++x)
                seen = seen || (atlas.Pixels[size_t(y) * atlas.Width + x] >> 24) != 0;
        EXPECT_TRUE(seen) << window.GetName() << " shows nothing";
    }

    // The game's fonts, loaded.
    void CopyFonts()
    {
        for (const auto& entry : fs::directory_iterator(kGame / "Data" / "Fonts"))
            WriteFile("Data/Fonts/" + entry.path().filename().string(), ReadBytes(entry.path()));
        fonts = std::make_unique<CPFontManager>();
        fonts->LoadFonts();
    }

    GfxImage m_atlas;
};

} // namespace

TEST_F(DemoRaceLayoutsTest, TheDisplayHasEveryWindowTheRaceShowsAndHides)
{
    CPInterface* hud = Load("hud");
    ASSERT_FALSE(hud->GetWindowList().empty());
    std::vector<std::string> names = {"krest",  "steel",  "steelfibre", "titan",     "energy",      "engine1",
                                      "engine2", "engine3", "noequipment1", "noequipment2", "contact", "emcontact",
                                      "timer",  "nocontact", "emnocontact", "cassette", "no_mina",    "mines"};
    for (const char* weapon : kWeapons) {
        names.push_back(weapon);
        names.push_back(std::string(weapon) + "_off");
    }
    for (const char* equipment : kEquipment) {
        names.push_back(equipment);
        names.push_back(std::string(equipment) + "2");
    }
    for (int i = 1; i <= 3; ++i)
        for (const char* prefix : {"slot", "super", "nosuper"})
            names.push_back(prefix + std::to_string(i));
    for (int i = 1; i <= 17; ++i)
        names.push_back("bullet" + std::to_string(i));
    for (int i = 1; i <= 12; ++i)
        names.push_back("overheat" + std::to_string(i));
    for (const std::string& name : names)
        EXPECT_NE(hud->FindWindow(name), nullptr) << name;
    for (const char* field : {"time", "kills", "score", "life", "mines", "place", "lap", "speed", "message"})
        EXPECT_NE(hud->FindTextField(field), nullptr) << field;
    // A weapon starts hidden and moves onto the slot it is carried in.
    EXPECT_FALSE(hud->FindWindow("mgun")->IsVisible());
    EXPECT_TRUE(hud->FindWindow("slot1")->IsVisible());
    EXPECT_FLOAT_EQ(hud->FindWindow("mgun")->GetY(), hud->FindWindow("slot1")->GetY());
    EXPECT_EQ(hud->GetCursorObject(), nullptr) << "the race is driven by keys: no mouse cursor on the display";
    for (const auto& window : hud->GetWindowList())
        ExpectShowsSomething(*window);
}

TEST_F(DemoRaceLayoutsTest, TheShopHasItsButtonsAndAWindowForEveryGoodsName)
{
    CPInterface* shop = Load("gamemenu");
    std::vector<std::string> buttons = {"buy", "sell", "fit", "preset", "back", "race", "slot1", "slot2", "slot3"};
    for (const char* kind : {"weapon", "mine", "super", "bumper", "equipment", "armor", "engine"})
        buttons.push_back(std::string("kind_") + kind);
    for (int i = 1; i <= 6; ++i)
        buttons.push_back("goods" + std::to_string(i));
    for (const std::string& button : buttons)
        EXPECT_NE(shop->FindButton(button), nullptr) << button;
    // Every goods of the catalogue: its icon in the shop, and on the display
    // the window of its name (the second equipment's with "2").
    CPInterface* hud = Load("hud");
    size_t goods = 0;
    for (const auto& [kind, name] : ShopGoods()) {
        SCOPED_TRACE(name);
        ++goods;
        ASSERT_NE(shop->FindWindow(name), nullptr);
        EXPECT_FALSE(shop->FindWindow(name)->IsVisible()) << "shown by the script when chosen";
        if (kind == "bumper" || kind == "super")
            continue;
        EXPECT_NE(hud->FindWindow(name), nullptr);
        if (kind == "equipment") {
            EXPECT_NE(hud->FindWindow(name + "2"), nullptr);
        }
    }
    EXPECT_GE(goods, 14u);
    for (const char* field : {"money", "desc", "price", "goods1_name", "goods6_price"})
        EXPECT_NE(shop->FindTextField(field), nullptr) << field;
    for (const auto& window : shop->GetWindowList())
        ExpectShowsSomething(*window);
}

// The start's count-down: its digits and "Go!" in the large font of their
// fields, centred on the screen across and down (the glyphs' ink runs from
// the line's cap height to its baseline), large.
TEST_F(DemoRaceLayoutsTest, TheCountDownIsLargeInTheMiddleOfTheScreen)
{
    CopyFonts();
    CPInterface* hud = Load("hud");
    const SPFont* font = fonts->GetFont("count");
    ASSERT_NE(font, nullptr);
    EXPECT_GE(font->GetLineHeight(), 120.0f);
    const struct {
        const char* field;
        const char* text;
    } shown[] = {{"count", "3"}, {"count", "2"}, {"count", "1"}, {"count_go", "Go!"}};
    for (const auto& [field, text] : shown) {
        SCOPED_TRACE(text);
        SPTextField* count = hud->FindTextField(field);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->font, "count");
        hud->SetFieldText(field, text);
        auto* quads = dynamic_cast<CPRenderObject*>(count->object->GetRenderNode());
        ASSERT_NE(quads, nullptr);
        const std::vector<CPVertex>& v = quads->GetSourceVertices();
        ASSERT_EQ(v.size(), 4 * std::string(text).size());
        // Each glyph is drawn one pixel in from its quad, which ends the
        // pad past its advance.
        const float left = v.front().x + 1.0f, right = v[v.size() - 3].x - font->GetPad();
        EXPECT_NEAR((left + right) / 2.0f, 512.0f, 4.0f);
        // The ink of a digit or a capital: about 0.2 to 0.8 of the line down.
        const float top = v.front().y, line = v[2].y - v[1].y;
        EXPECT_NEAR(top + 0.5f * line, 384.0f, 0.1f * line);
    }
}

// The shop writes the chosen goods' description into its field "desc" in
// the small font; the lines ("^" breaks them) end inside the panel's right
// edge and above the price below.
TEST_F(DemoRaceLayoutsTest, EveryGoodsDescriptionFitsItsBoxInTheShop)
{
    CopyFonts();
    ASSERT_NE(fonts->GetFont("small"), nullptr);
    CPInterface* shop = Load("gamemenu");
    const CPWindow* panel = shop->FindWindow("panel");
    SPTextField* desc = shop->FindTextField("desc");
    const SPTextField* price = shop->FindTextField("price_label");
    ASSERT_TRUE(panel && desc && price);
    ASSERT_EQ(desc->font, "small");
    // The layouts keep their texts this far in from the panel's edge.
    constexpr float kMargin = 12.0f;
    const float right = panel->GetX() + panel->GetVertices()[2].x - kMargin, bottom = price->y;

    const std::map<std::string, std::string> texts = TextTable();
    const std::vector<std::string> keys = DescriptionKeys();
    ASSERT_GE(keys.size(), 14u);
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        const auto text = texts.find(key);
        ASSERT_NE(text, texts.end()) << "the text table has no description";
        shop->SetFieldText("desc", text->second);
        auto* quads = dynamic_cast<CPRenderObject*>(desc->object->GetRenderNode());
        ASSERT_NE(quads, nullptr);
        ASSERT_FALSE(quads->GetSourceVertices().empty());
        float widest = 0.0f, lowest = 0.0f;
        for (const CPVertex& v : quads->GetSourceVertices()) {
            widest = std::max(widest, v.x);
            lowest = std::max(lowest, v.y);
        }
        EXPECT_LE(widest, right) << text->second;
        EXPECT_LE(lowest, bottom) << text->second;
    }
}
