// Bitmap fonts: the font list and the ".fnt" tables, and the glyph quads
// and pen steps of LayoutText.
#include "InterfaceTestFixture.h"

namespace
{
// A page of 256 by 160 pixels in 16 by 16 cells: A B C D in row 0, then the
// blank; C listed again in the cell after it.
const char kTable[] = "width\t256\nheight\t160\nx\t16\ny\t16\nA\t10\nB\t10\nC\t10\nD\t10\nspace\t4\nC\t6\n";

// A "text" object with its render object, as the interfaces make them.
struct TextObject {
    CPGameObject object{"text"};
    CPRenderObject* renderObject = new CPRenderObject(&object);
    TextObject()
    {
        object.SetKind(kRenderNodeMesh);
        object.SetRenderNode(renderObject);
    }
    const std::vector<CPVertex>& Vertices() const { return renderObject->GetSourceVertices(); }
};
}

TEST_F(InterfaceTest, TheFontListGivesDefaultsAndABadFontStopsOnlyItself)
{
    WriteFile("Data/Fonts/fonts.dat", Text("plain\n"
                                           "wide\t3\t2\t4\n"
                                           "misspelt\n"
                                           "absent\n"
                                           "flat\n"
                                           "after\t1\n"));
    WriteFile("Data/Fonts/plain.fnt", Text(kTable));
    WriteFile("Data/Fonts/wide.fnt", Text(kTable));
    WriteFile("Data/Fonts/misspelt.fnt", Text("widht\t256\nheight\t160\nx\t16\ny\t16\nA\t10\n"));
    WriteFile("Data/Fonts/flat.fnt", Text("width\t256\nheight\t0\nx\t16\ny\t16\n"));
    WriteFile("Data/Fonts/after.fnt", Text(kTable));
    fonts = std::make_unique<CPFontManager>();
    fonts->LoadFonts();

    EXPECT_EQ(fonts->GetFontNames(), (std::vector<std::string>{"plain", "wide", "after"}));
    const SPFont* plain = fonts->GetFont("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->GetPad(), 2.0f);
    EXPECT_FLOAT_EQ(plain->GetSpacing(), 0.0f);
    EXPECT_EQ(plain->GetMaterial()->GetPassKey(), 201);
    EXPECT_EQ(plain->GetMaterial()->GetClassName(), "CPMaterial - interface.fx");
    const SPFont* wide = fonts->GetFont("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_FLOAT_EQ(wide->GetPad(), 3.0f);
    EXPECT_FLOAT_EQ(wide->GetSpacing(), 4.0f);
    EXPECT_EQ(wide->GetMaterial()->GetPassKey(), 203);
    EXPECT_FLOAT_EQ(wide->GetAdvance('A'), 17.0f);
    EXPECT_FLOAT_EQ(fonts->GetFont("after")->GetPad(), 1.0f);
    for (const char* report : {"\"Data\\Fonts\\misspelt.fnt\" line 1", "\"Data\\Fonts\\absent.fnt\" could not be read",
                               "\"Data\\Fonts\\flat.fnt\" line 2"})
        EXPECT_NE(m_reports.find(report), std::string::npos) << report << "\n" << m_reports;
}

TEST_F(InterfaceTest, LaidOutGlyphsAreWiderThanTheirStepByThePad)
{
    fonts = std::make_unique<CPFontManager>();
    ASSERT_TRUE(fonts->AddFont("f", kTable, sizeof kTable - 1, "f.fnt", 2.0f, 0, 0.0f));
    const SPFont* font = fonts->GetFont("f");
    // Column 3 of a 10-pixel character: u from 3 * 16 / 256, over 12 of 258.
    EXPECT_FLOAT_EQ(font->GetGlyph('D').u0, 0.1875f);
    EXPECT_FLOAT_EQ(font->GetGlyph('D').u1, 0.1875f + 12.0f / 258.0f);
    EXPECT_FLOAT_EQ(font->GetGlyph('D').v1, 0.1f);
    EXPECT_FLOAT_EQ(font->GetGlyph(' ').u0, 4.0f * 16.0f / 256.0f);
    EXPECT_FLOAT_EQ(font->GetGlyph('C').u0, 5.0f * 16.0f / 256.0f) << "a repeated character keeps its last cell";
    EXPECT_FLOAT_EQ(font->GetAdvance('C'), 8.0f);

    TextObject text;
    // Two lines, and a character without a cell: an empty quad that moves
    // the pen back by the pad.
    ASSERT_TRUE(fonts->LayoutText(&text.object, 100.0f, 50.0f, "f", "AD^B#A"));
    const std::vector<CPVertex>& v = text.Vertices();
    ASSERT_EQ(v.size(), 20u);
    struct Corner {
        size_t index;
        float x, y;
    } corners[] = {
        {0, 100, 50},  {1, 112, 50},  {2, 112, 66}, // A: 12 wide, 16 high
        {4, 110, 50},  {5, 122, 50},                // D after a step of 10
        {8, 100, 66},  {10, 112, 82},               // B on the next line
        {12, 110, 66}, {13, 110, 66},               // # has no cell: no width
        {16, 108, 66},                              // and A comes 2 back
    };
    for (const Corner& c : corners) {
        EXPECT_FLOAT_EQ(v[c.index].x, c.x) << c.index;
        EXPECT_FLOAT_EQ(v[c.index].y, c.y) << c.index;
    }
    EXPECT_FLOAT_EQ(v[5].u0, font->GetGlyph('D').u1);
    EXPECT_EQ(v[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(text.renderObject->GetIndices().size(), 30u);
    EXPECT_EQ(text.renderObject->GetIndices()[6], 4);
    EXPECT_EQ(text.renderObject->GetMaterial().Get(), font->GetMaterial().Get());
}

TEST_F(InterfaceTest, LayoutEmptiesTheObjectAndLaysOutNothingItCannot)
{
    MakeFixtureFont();
    TextObject text;
    struct Case {
        const char* name;
        const char* font;
        const char* text;
        int kind;
        bool laidOut;
        size_t vertices;
    } cases[] = {
        {"a known font", "f", "AB", kRenderNodeMesh, true, 8},
        {"an empty text", "f", "", kRenderNodeMesh, true, 0},
        {"an unknown font", "nofont", "AB", kRenderNodeMesh, false, 0},
        {"an object of another kind keeps what it had", "f", "A", kRenderNodeGroup, false, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fonts->LayoutText(&text.object, 0, 0, "f", "AB");
        text.object.SetKind(c.kind);
        EXPECT_EQ(bool(fonts->LayoutText(&text.object, 0, 0, c.font, c.text)), c.laidOut);
        EXPECT_EQ(text.Vertices().size(), c.vertices);
        text.object.SetKind(kRenderNodeMesh);
    }
    // Sixteen-bit indices hold 16384 glyphs: a longer text is cut there.
    fonts->LayoutText(&text.object, 0, 0, "f", std::string(20000, 'A'));
    EXPECT_EQ(text.Vertices().size(), 4u * CPFontManager::kMaxGlyphs);
    EXPECT_EQ(text.renderObject->GetIndices().back(), 65535);
}
