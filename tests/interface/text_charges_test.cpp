// What a text field and an edit box keep for their text is charged to the
// memory account in force before it is laid out, and given back when the
// text is replaced or the interface goes; a refused text leaves the old one.
// An edit box takes at most CPEditBox::kMaxLength characters, whatever its
// layout asks.
#include "InterfaceTestFixture.h"

#include <memory>

#include "LimitedAccount.h"
#include "core/MemoryAccount.h"

namespace
{
const CPRenderObject& Drawn(const SPTextField& field)
{
    return *dynamic_cast<const CPRenderObject*>(field.object->GetRenderNode());
}

size_t Glyphs(const SPTextField& field) { return Drawn(field).GetSourceVertices().size() / 4; }

// What the field really holds for its text.
uint64_t HeldByText(const SPTextField& field)
{
    const CPRenderObject& drawn = Drawn(field);
    return (drawn.GetSourceVertices().size() + drawn.GetTransformedVertices().size()) * sizeof(CPVertex) +
           drawn.GetIndices().size() * sizeof(uint16_t) + field.text.size();
}

const char* const kLayout = "menu\nmenu.tga,64,64\nlight,off\n"
                            "text\ntitle f,0,0,nokey\n"
                            "textedit\nname 10,10,f,16,lu,AB\n";
} // namespace

TEST_F(InterfaceTest, WhatATextKeepsIsChargedAndGivenBackWhenItGoes)
{
    MakeFixtureFont();
    CPInterface* screen = Make(kLayout);
    auto account = std::make_shared<LimitedAccount>(CPFontManager::HeldBytesOfText(1000) + 100);
    auto set = [&](size_t length, bool charged = true) {
        if (!charged) {
            screen->SetFieldText("title", std::string(length, 'A'));
            return;
        }
        CPMemoryChargeScope scope(account, false);
        screen->SetFieldText("title", std::string(length, 'A'));
    };
    const SPTextField& title = *screen->FindTextField("title");

    set(1000);
    EXPECT_EQ(account->held, CPFontManager::HeldBytesOfText(1000));
    EXPECT_EQ(Glyphs(title), 1000u);
    EXPECT_GE(account->held, HeldByText(title)) << "all it holds is counted";
    // Refused: the old text stays laid out and stored.
    set(2000);
    EXPECT_EQ(account->held, CPFontManager::HeldBytesOfText(1000));
    EXPECT_EQ(Glyphs(title), 1000u);
    EXPECT_EQ(title.text.size(), 1000u);
    // A shorter text gives the rest back; the game's own text all of it.
    set(2);
    EXPECT_EQ(account->held, CPFontManager::HeldBytesOfText(2));
    set(1, false);
    EXPECT_EQ(account->held, 0u);
    EXPECT_EQ(Glyphs(title), 1u);
    // The interface going gives back what its texts held.
    set(500);
    {
        CPMemoryChargeScope scope(account, false);
        screen->FindEditBox("name")->SetText("ABBA");
    }
    EXPECT_EQ(account->held, CPFontManager::HeldBytesOfText(500) + CPFontManager::HeldBytesOfText(5));
    delete screen;
    EXPECT_EQ(account->held, 0u);
}

TEST_F(InterfaceTest, AnEditBoxKeepsItsBoundAndItsTextUnderTheAccount)
{
    MakeFixtureFont();
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\ntextedit\nname 10,10,f,2147483647,lu\n");
    CPEditBox* box = screen->FindEditBox("name");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetMaxLength(), CPEditBox::kMaxLength);
    EXPECT_NE(m_reports.find("\"Data\\Interface\\menu1024.int\" line 5: an edit box holds at most 256 characters"),
              std::string::npos)
        << m_reports;
    box->SetText(std::string(100000, 'A'));
    EXPECT_EQ(box->GetLength(), 256u);
    EXPECT_EQ(CPEditBox(SPTextField{}, 1 << 30).GetMaxLength(), CPEditBox::kMaxLength);

    // Room for the text and its underscore, not one character more.
    auto account = std::make_shared<LimitedAccount>(CPFontManager::HeldBytesOfText(4));
    CPMemoryChargeScope scope(account, false);
    box->SetText("ABA");
    EXPECT_EQ(box->GetText(), "ABA");
    box->ProcessKey('b');
    EXPECT_EQ(box->GetText(), "ABA") << "refused: the text stays";
    box->SetText("BBBB");
    EXPECT_EQ(box->GetText(), "ABA");
    EXPECT_EQ(Glyphs(box->GetField()), 4u) << "what was drawn stays";
    EXPECT_EQ(account->held, CPFontManager::HeldBytesOfText(4));
}
