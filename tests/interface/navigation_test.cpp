// Menu and mouse navigation: hit tests, the hovered element, button clicks,
// the keyboard focus, locked buttons, and what the broadcasts reach.
#include "InterfaceTestFixture.h"

namespace
{
using Strings = std::vector<std::string>;

// Three buttons in a column over a plain full-screen window, a plain window
// over the middle of "three", and a cursor.
const char kColumn[] = "menu\nmenu.tga,64,64\nlight,off\n"
                       "window\nback 0,0,1024,768,0,0,8,8\n"
                       "button\none 10,10,100,20,0,0,8,8\nh 0,0,100,20,0,8,8,8\np 0,0,100,20,0,16,8,8\n"
                       "button\ntwo 10,40,100,20,0,0,8,8\nh 0,0,100,20,0,8,8,8\np 0,0,100,20,0,16,8,8\n"
                       "button\nthree 10,70,100,20,0,0,8,8\nh 0,0,100,20,0,8,8,8\np 0,0,100,20,0,16,8,8\n"
                       "window\ncover 60,70,20,20,0,0,8,8\n"
                       "window\ncursor 0,0,8,8,0,0,8,8\n";

std::string HoveredName(const CPInterface& screen) { return screen.GetHovered() ? screen.GetHovered()->GetName() : ""; }
}

TEST_F(InterfaceTest, HitTestsCountEveryEdgeAsInside)
{
    // A window, and a button whose hover quad is larger: its normal quad decides.
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\nwindow\nw 10,20,100,40,0,0,8,8\n"
                               "button\nb 10,20,100,40,0,0,8,8\nh 0,0,300,300,0,0,8,8\np 0,0,1,1,0,0,8,8\n");
    screen->ActivateSilent(450);
    screen->FocusNextButton();
    ASSERT_EQ(screen->FindButton("b")->GetState(), CPButton::kHover);
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {9.5f, 30.0f, true},   {109.5f, 30.0f, true},  {109.6f, 30.0f, false}, {9.4f, 30.0f, false},
        {50.0f, 19.5f, true},  {50.0f, 59.5f, true},   {50.0f, 59.6f, false},  {50.0f, 19.4f, false},
        {9.5f, 19.5f, true},   {109.5f, 59.5f, true},
    };
    for (const char* name : {"w", "b"})
        for (const Case& c : cases)
            EXPECT_EQ(screen->FindWindow(name)->HitTest(c.x, c.y), c.hit) << name << " " << c.x << ", " << c.y;
}

TEST_F(InterfaceTest, AButtonClickedWithTheLeftButtonReleasedOverItSendsItsName)
{
    CPInterface* screen = Make(kColumn);
    screen->ActivateSilent(450);
    Commands();
    struct Case {
        const char* name;
        int button;
        float releaseX;
        int stateAfter;
        Strings commands;
    } cases[] = {
        {"released over the button", 0, 50.0f, CPButton::kHover, {"mouse_button_over|one", "button|one"}},
        {"released beside it", 0, 400.0f, CPButton::kNormal, {"mouse_button_over|one"}},
        {"the right button", 1, 50.0f, CPButton::kHover, {"mouse_button_over|one"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        screen->SetCursorPos(50.0f, 15.0f);
        InterfacesMouseDown(c.button, 50.0f, 15.0f);
        EXPECT_EQ(screen->FindButton("one")->GetState(), c.button == 0 ? CPButton::kPressed : CPButton::kHover);
        InterfacesMouseUp(c.button, c.releaseX, 15.0f);
        EXPECT_EQ(screen->FindButton("one")->GetState(), c.stateAfter);
        EXPECT_EQ(Commands(), c.commands);
    }
}

TEST_F(InterfaceTest, TheMouseHoversButtonsOnEveryMoveAndOnlyTellsPlainWindows)
{
    CPInterface* screen = Make(kColumn);
    screen->SetCursorPos(50.0f, 15.0f);
    EXPECT_EQ(HoveredName(*screen), "") << "an inactive interface does not hover";
    EXPECT_TRUE(Commands().empty());

    screen->ActivateSilent(450);
    Commands();
    screen->SetCursorPos(50.0f, 15.0f);
    screen->SetCursorPos(51.0f, 16.0f);
    EXPECT_EQ(HoveredName(*screen), "one");
    EXPECT_FLOAT_EQ(screen->GetCursorObject()->GetPosition().x, 51.0f);
    screen->SetCursorPos(500.0f, 500.0f);
    EXPECT_EQ(HoveredName(*screen), "") << "the plain window is told, not kept";
    EXPECT_EQ(screen->FindButton("one")->GetState(), CPButton::kNormal);
    EXPECT_EQ(Commands(), (Strings{"mouse_button_over|one", "mouse_button_over|one", "mouse_button_out|one",
                                   "mouse_window_over|back"}));

    // A plain window above the hovered button takes the hover role away
    // without telling the button, which keeps its look.
    screen->SetCursorPos(50.0f, 75.0f);
    ASSERT_EQ(HoveredName(*screen), "three");
    screen->SetCursorPos(65.0f, 75.0f);
    EXPECT_EQ(HoveredName(*screen), "");
    EXPECT_EQ(screen->FindButton("three")->GetState(), CPButton::kHover);
    EXPECT_EQ(Commands(), (Strings{"mouse_button_over|three", "mouse_window_over|cover"}));

    // Without a cursor object the mouse hovers nothing.
    screen->SelectCursor("crosshair");
    EXPECT_EQ(screen->GetCursorObject(), nullptr);
    screen->SetCursorPos(50.0f, 45.0f);
    EXPECT_EQ(HoveredName(*screen), "");
    screen->SelectCursor("cursor");
    EXPECT_TRUE(screen->GetCursorObject()->IsVisible());
    EXPECT_FLOAT_EQ(screen->GetCursorObject()->GetPosition().y, 45.0f);
}

TEST_F(InterfaceTest, TheFocusRunsThroughTheSelectableButtonsBothWays)
{
    CPInterface* screen = Make(kColumn);
    screen->FocusNextButton();
    EXPECT_EQ(HoveredName(*screen), "") << "inactive";
    screen->ActivateSilent(450);
    screen->FindButton("two")->SetEnabled(0);

    Strings forward, back;
    for (int i = 0; i < 3; ++i) {
        screen->FocusNextButton();
        forward.push_back(HoveredName(*screen));
    }
    screen->DeselectCurrentButton();
    for (int i = 0; i < 3; ++i) {
        screen->FocusPrevButton();
        back.push_back(HoveredName(*screen));
    }
    EXPECT_EQ(forward, (Strings{"one", "three", "one"}));
    EXPECT_EQ(back, (Strings{"three", "one", "three"}));

    // Nothing selectable: the focus stays where it is.
    screen->FindButton("one")->SetVisible(0);
    screen->FindButton("three")->SetEnabled(0);
    screen->DeselectCurrentButton();
    screen->FocusNextButton();
    screen->FocusPrevButton();
    EXPECT_EQ(HoveredName(*screen), "");
}

TEST_F(InterfaceTest, EnterPressesAndReleasesTheFocusedButton)
{
    CPInterface* screen = Make(kColumn);
    screen->ActivateSilent(450);
    Commands();
    InterfacesPressFocused();
    InterfacesReleaseFocused();
    EXPECT_TRUE(Commands().empty()) << "no focused button, nothing sent";
    InterfacesFocusNext();
    InterfacesFocusNext();
    InterfacesPressFocused();
    EXPECT_EQ(screen->FindButton("two")->GetState(), CPButton::kPressed);
    InterfacesReleaseFocused();
    EXPECT_EQ(Commands(), (Strings{"mouse_button_over|one", "mouse_button_out|one", "mouse_button_over|two",
                                   "button|two"}));
}

TEST_F(InterfaceTest, ADeactivatedInterfacesButtonNeverTakesAClick)
{
    CPInterface* screen = Make(kColumn);
    screen->ActivateSilent(450);
    screen->SetCursorPos(50.0f, 15.0f);
    ASSERT_EQ(HoveredName(*screen), "one");
    Commands();
    screen->Deactivate();
    EXPECT_EQ(HoveredName(*screen), "");
    EXPECT_EQ(screen->FindButton("one")->GetState(), CPButton::kNormal);
    // By mouse and by Enter.
    InterfacesMouseDown(0, 50.0f, 15.0f);
    InterfacesMouseUp(0, 50.0f, 15.0f);
    InterfacesPressFocused();
    InterfacesReleaseFocused();
    InterfacesMenuUp();
    EXPECT_EQ(Commands(), (Strings{"mouse_button_out|one", "delete_object|" + std::to_string(screen->GetSerial())}));
}

TEST_F(InterfaceTest, LockedButtonsLoseTheHoverAndTheFocusPassesThem)
{
    CPInterface* screen = Make(kColumn);
    screen->ActivateSilent(450);
    screen->FocusNextButton();
    Commands();
    screen->LockButton("one");
    EXPECT_EQ(HoveredName(*screen), "");
    EXPECT_FALSE(screen->FindButton("one")->IsEnabled());
    screen->LockButton("back");  // a plain window is no button
    EXPECT_TRUE(screen->FindWindow("back")->IsEnabled());
    screen->FocusPrevButton();
    screen->UnlockButton("one");
    EXPECT_EQ(HoveredName(*screen), "three") << "unlocking leaves the hover alone";
    EXPECT_EQ(Commands(), (Strings{"mouse_button_out|one", "mouse_button_over|three"}));
}

TEST_F(InterfaceTest, BroadcastsServeTheNewestInterfaceFirst)
{
    CPInterface* older = Make(kColumn);
    WriteLayout("other", "menu\nmenu.tga,64,64\nlight,off\nbutton\nsolo 600,10,10,10,0,0,8,8\n");
    CPInterface* newer = Load("other");
    // The position is posted as fractions of the screen, whether or not
    // anything is active.
    InterfacesMouseMove(512.0f, 384.0f);
    EXPECT_EQ(Commands(), (Strings{"mouse_move|0.50|0.50"}));

    older->ActivateSilent(450);
    newer->ActivateSilent(450);
    Commands();
    InterfacesFocusNext();
    EXPECT_EQ(HoveredName(*older), "one");
    EXPECT_EQ(HoveredName(*newer), "solo");
    EXPECT_EQ(Commands(), (Strings{"mouse_button_over|solo", "mouse_button_over|one"}));
    InterfacesMenuLeft();
    InterfacesMenuDown();
    EXPECT_EQ(Commands(), (Strings{"menu_left", "menu_left", "menu_down", "menu_down"}));
}

TEST_F(InterfaceTest, ActivationHoversWhatLiesUnderTheMouse)
{
    CPInterface* screen = Make("menu\nmenu.tga,64,64\nlight,off\n"
                               "button\ncorner 0,0,40,40,0,0,8,8\nh 0,0,40,40,0,0,8,8\np 0,0,40,40,0,0,8,8\n"
                               "window\ncursor 0,0,8,8,0,0,8,8\n");
    screen->Activate(450);
    EXPECT_EQ(HoveredName(*screen), "corner");
    const std::string serial = std::to_string(screen->GetSerial());
    EXPECT_EQ(Commands(), (Strings{"mouse_move|0.00|0.00", "mouse_button_over|corner", "add_object|" + serial}));
}
