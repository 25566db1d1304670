// Edit boxes: what a typed code does to the text, the maximum length, and
// the "_" shown after the text.
#include "InterfaceTestFixture.h"

namespace
{
std::string Shown(const CPEditBox& box)
{
    // What the font laid out: one quad per character of "f" (A, B or blank).
    auto* renderObject = dynamic_cast<CPRenderObject*>(box.GetField().object->GetRenderNode());
    return std::to_string(renderObject->GetSourceVertices().size() / 4);
}
}

TEST_F(InterfaceTest, AnEditBoxTakesLettersDigitsBlanksAndBackspaceUpToItsLength)
{
    MakeFixtureFont();
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\ntextedit\nname 10,10,f,3,lu,ab\n");
    CPEditBox* box = screen->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetText(), "ab") << "the initial text is not upper-cased";
    EXPECT_EQ(Shown(*box), "3") << "the text and the underscore";

    struct Step {
        int code;
        const char* text;
    } steps[] = {
        {'c', "abC"}, {'d', "abC"}, {' ', "abC"}, {8, "ab"},     {8, "a"},
        {0x120, "a "}, // the low byte is the character
        {8, "a"},     {0xE8, "a\xC8"}, // Cyrillic i, upper-cased
        {'.', "a\xC8"}, {13, "a\xC8"}, {27, "a\xC8"}, {8, "a"}, {8, ""}, {8, ""},
    };
    for (const Step& step : steps) {
        box->ProcessKey(step.code);
        EXPECT_EQ(box->GetText(), step.text) << step.code;
        EXPECT_LE(box->GetLength(), 3u);
    }
    EXPECT_EQ(Shown(*box), "1") << "only the underscore";

    // A refused character lays nothing out: what was drawn stays.
    box->SetText("ABABAB");
    EXPECT_EQ(box->GetText(), "ABA");
    auto* renderObject = dynamic_cast<CPRenderObject*>(box->GetField().object->GetRenderNode());
    renderObject->SetMesh({}, {});
    box->ProcessKey('x');
    box->ProcessKey(' ');
    box->ProcessKey('#');
    EXPECT_EQ(Shown(*box), "0");
    box->ProcessKey(8);
    EXPECT_EQ(Shown(*box), "3");
}
