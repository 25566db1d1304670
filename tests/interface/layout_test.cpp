// Interface layouts: where windows, buttons, texts and edit boxes land, the
// header's script, light and material, the quads the render object gets,
// and what a missing or damaged layout leaves.
#include "InterfaceTestFixture.h"

#include <cmath>

#include "interface/InterfaceStrings.h"

namespace
{
// Eight windows' worth of cases on one layout: stretch and centre, a hover
// line whose own position, visibility and layout word are ignored, a hidden
// button, the cursor, a text and an edit field, and a keyword line with a
// name on it (skipped with its data line).
const char kMenuLayout[] =
    "Menu\n"
    "menu.tga,256,128\n"
    "light,on,0,0,1,1,0.5,0.25,smooth\n"
    "window\n"
    "back 0,0,1024,768,0,0,64,64,true,stretch\n"
    "window\n"
    "panel 512,384,200,100,64,0,32,32,true,center\n"
    "button\n"
    "ok 10,20,100,30,0,64,64,16\n"
    "ok_hover 50,50,120,40,0,80,64,16,false,center\n"
    "ok_pressed 0,0,100,30,0,96,64,16\n"
    "BUTTON\n"
    "cancel 10,60,100,30,0,64,64,16,false\n"
    "x 0,0,100,30,0,80,64,16\n"
    "x 0,0,100,30,0,96,64,16\n"
    "window\n"
    "cursor 0,0,16,24,64,64,16,24\n"
    "text\n"
    "title small,40,8,menu_title\n"
    "textedit\n"
    "name 20,100,small,3,lu,ABCD\n"
    "window panel\n"
    "x 1,1,1,1,1,1,1,1\n";

std::string TestStrings(const std::string& key) { return key == "menu_title" ? "Main menu" : ""; }

std::vector<std::string> Names(const CPInterface& interface)
{
    std::vector<std::string> names;
    for (const auto& window : interface.GetWindowList())
        names.push_back(window->GetName());
    return names;
}
}

TEST_F(InterfaceTest, ALayoutPlacesItsElementsForTheScreen)
{
    SetScreen(800, 600);
    SetInterfaceStringLookup(&TestStrings);
    CPInterface* screen = Make(kMenuLayout, "menu", 3);
    SetInterfaceStringLookup(nullptr);

    EXPECT_EQ(screen->GetName(), "menu");
    EXPECT_EQ(screen->GetClassName(), "CPInterface - menu");
    EXPECT_EQ(Names(*screen), (std::vector<std::string>{"back", "panel", "ok", "cancel"}));
    EXPECT_EQ(screen->GetButtonList().size(), 2u);

    struct Case {
        const char* name;
        float x, y, w, h;
        bool visible;
    } cases[] = {
        // stretch scales the size, the position stays as the file has it
        {"back", -0.5f, -0.5f, 800.0f, 600.0f, true},
        // centre on 800 by 600: 512 lands at 399.5
        {"panel", 399.5f, 299.5f, 200.0f, 100.0f, true},
        {"ok", 9.5f, 19.5f, 100.0f, 30.0f, true},
        {"cancel", 9.5f, 59.5f, 100.0f, 30.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPWindow* window = screen->FindWindow(c.name);
        ASSERT_NE(window, nullptr);
        EXPECT_FLOAT_EQ(window->GetX(), c.x);
        EXPECT_FLOAT_EQ(window->GetY(), c.y);
        EXPECT_NEAR(window->GetVertices()[2].x, c.w, 1e-3);
        EXPECT_NEAR(window->GetVertices()[2].y, c.h, 1e-3);
        EXPECT_EQ(window->IsVisible(), c.visible);
    }

    // The hover line gives only its quad: its size and texture rectangle.
    const CPButton* ok = screen->FindButton("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_FLOAT_EQ(ok->GetStateWindow(CPButton::kHover).GetVertices()[2].x, 120.0f);
    const CPVertex* normal = ok->GetVertices();
    EXPECT_FLOAT_EQ(normal[0].u0, 0.0f);
    EXPECT_FLOAT_EQ(normal[0].v0, 0.5f);
    EXPECT_FLOAT_EQ(normal[2].u0, 0.25f);
    EXPECT_FLOAT_EQ(normal[2].v0, 0.625f);

    // Texts and edit boxes sit half a pixel the other way.
    SPTextField* title = screen->FindTextField("title");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->x, 40.5f);
    EXPECT_FLOAT_EQ(title->y, 8.5f);
    EXPECT_EQ(title->font, "small");
    EXPECT_EQ(title->text, "Main menu");
    CPEditBox* name = screen->FindEditBox("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetText(), "ABC");
    EXPECT_FLOAT_EQ(name->GetField().x, 20.5f);
    EXPECT_FLOAT_EQ(name->GetField().y, 100.5f);

    // The cursor is a child object of its own, never a window.
    EXPECT_EQ(screen->FindWindow("cursor"), nullptr);
    CPGameObject* cursor = screen->GetCursorObject();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->GetParent(), screen);
    auto* cursorQuad = dynamic_cast<CPRenderObject*>(cursor->GetRenderNode());
    ASSERT_NE(cursorQuad, nullptr);
    ASSERT_EQ(cursorQuad->GetSourceVertices().size(), 4u);
    EXPECT_FLOAT_EQ(cursorQuad->GetSourceVertices()[2].y, 24.0f);
    EXPECT_EQ(cursorQuad->GetMaterial()->GetPassKey(), CPInterface::kCursorPassKey);
    EXPECT_EQ(screen->GetChildCount(), 3u) << "the cursor and the two fields";

    // The header: the script named in any case, the light, the smooth effect
    // and the pass key from the number.
    EXPECT_EQ(screen->GetScript(), menu);
    EXPECT_TRUE(screen->IsLightOn());
    EXPECT_EQ(screen->GetLight().Type, GFXLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(screen->GetLight().Diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(screen->GetLight().Direction.z, 1.0f);
    EXPECT_FLOAT_EQ(screen->GetLight().Range, 10000.0f);
    CPSmartPtr<CPMaterial> material = screen->GetRenderObject()->GetMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetPassKey(), 203);
    EXPECT_EQ(material->GetClassName(), "CPMaterial - interface2.fx");

    // The keyword line with a name on it and its data line are reported.
    EXPECT_NE(m_reports.find("\"Data\\Interface\\menu1024.int\" line 22"), std::string::npos) << m_reports;
    EXPECT_NE(m_reports.find("\"Data\\Interface\\menu1024.int\" line 23"), std::string::npos) << m_reports;
}

TEST_F(InterfaceTest, AMissingLayoutGivesAnInterfaceThatDrawsNothing)
{
    CPInterface* screen = Load("absent", 2);
    EXPECT_EQ(screen->GetName(), "absent");
    EXPECT_EQ(screen->GetScript(), nullptr);
    EXPECT_FALSE(screen->GetRenderObject()->GetMaterial());
    EXPECT_TRUE(screen->GetWindowList().empty());
    EXPECT_EQ(screen->GetRenderObject()->GetVertexCount(), 0);
    EXPECT_NE(m_reports.find("\"Data\\Interface\\absent1024.int\" could not be read"), std::string::npos)
        << m_reports;
}

TEST_F(InterfaceTest, DamagedLinesAreReportedAndTheRestLoads)
{
    CPInterface* screen = Make("nobody\n"
                               "menu.tga,0,128\n"
                               "light,off\n"
                               "window\n"
                               "short 10,20,30\n"
                               "text\n"
                               "caption small,1\n"
                               "window\n"
                               "whole 1,2,3,4,5,6,7,8\n"
                               "button\n"
                               "cut 1,2,3,4,5,6,7,8\n");
    // Missing numbers read as 0; the button that ends early keeps empty quads.
    ASSERT_NE(screen->FindWindow("short"), nullptr);
    EXPECT_FLOAT_EQ(screen->FindWindow("short")->GetVertices()[2].y, 0.0f);
    ASSERT_NE(screen->FindWindow("whole"), nullptr);
    EXPECT_FLOAT_EQ(screen->FindWindow("whole")->GetVertices()[2].x, 3.0f);
    ASSERT_NE(screen->FindButton("cut"), nullptr);
    EXPECT_FLOAT_EQ(screen->FindButton("cut")->GetStateWindow(CPButton::kPressed).GetVertices()[2].x, 0.0f);
    EXPECT_EQ(screen->GetScript(), nullptr);
    for (const char* report : {"line 1: no script \"nobody\"", "line 2: the texture line needs a width",
                               "line 5: a window line needs", "line 7: a text line needs",
                               "the file ends where a window line belongs"})
        EXPECT_NE(m_reports.find(report), std::string::npos) << report << "\n" << m_reports;
}

TEST_F(InterfaceTest, TheLaterOfTwoWindowsOfOneNameIsFoundAndBothAreDrawn)
{
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\n"
                               "window\ntwin 0,0,10,10,0,0,8,8\n"
                               "window\ntwin 20,0,10,10,0,0,8,8\n");
    ASSERT_NE(screen->FindWindow("twin"), nullptr);
    EXPECT_FLOAT_EQ(screen->FindWindow("twin")->GetX(), 19.5f);
    EXPECT_EQ(Quads(*screen).size(), 8u);
}

TEST_F(InterfaceTest, TheBuffersHoldTheVisibleQuadsAtTheirPositionsInTheirState)
{
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\n"
                               "window\nfirst 0,0,10,10,0,0,8,8\n"
                               "window\nsecond 100,0,10,10,0,0,8,8\n"
                               "button\nb 200,50,20,10,0,0,8,8\np 0,0,20,10,0,8,8,8\nq 7,7,30,15,0,16,8,8\n");
    screen->FindWindow("first")->SetVisible(0);
    screen->UpdateBuffers();
    const std::vector<CPVertex>& quads = Quads(*screen);
    const std::vector<uint16_t>& indices = screen->GetRenderObject()->GetIndices();
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_FLOAT_EQ(quads[0].x, 99.5f) << "the second window now comes first";
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Pressed: the pressed quad (30 by 15) at the button's own position.
    screen->ActivateSilent(450);
    screen->FocusNextButton();
    screen->PressFocusedButton();
    ASSERT_EQ(screen->FindButton("b")->GetState(), CPButton::kPressed);
    EXPECT_FLOAT_EQ(Quads(*screen)[4].x, 199.5f);
    EXPECT_FLOAT_EQ(Quads(*screen)[6].x, 229.5f);
    EXPECT_FLOAT_EQ(Quads(*screen)[6].y, 64.5f);
    EXPECT_FLOAT_EQ(Quads(*screen)[4].v0, 16.0f / 64.0f);

    // Nothing visible: nothing to submit.
    screen->FindWindow("second")->SetVisible(0);
    screen->FindWindow("b")->SetVisible(0);
    screen->UpdateBuffers();
    EXPECT_TRUE(Quads(*screen).empty());
}
