#include "interface/InterfaceList.h"

#include <algorithm>
#include <cstdio>

#include "core/Settings.h"
#include "input/InterfaceInput.h"
#include "interface/Interface.h"
#include "script/ScriptManager.h"

namespace
{
std::vector<CPInterface*>& List()
{
    static std::vector<CPInterface*> interfaces;
    return interfaces;
}

// Calls fn on every interface, newest first. The events only queue script
// commands, so no interface comes or goes meanwhile; the copy keeps the walk
// safe all the same.
template <class Fn> void ForEachNewestFirst(Fn fn)
{
    const std::vector<CPInterface*> interfaces = List();
    for (auto it = interfaces.rbegin(); it != interfaces.rend(); ++it)
        fn(**it);
}

float ScreenFraction(float value, int size) { return size > 0 ? value / static_cast<float>(size) : 0.0f; }

class InterfaceInput : public IPInterfaceInput
{
public:
    void InterfacesMouseMove(float x, float y) override { ::InterfacesMouseMove(x, y); }
    void InterfacesMouseDown(int button, float x, float y) override { ::InterfacesMouseDown(button, x, y); }
    void InterfacesMouseUp(int button, float x, float y) override { ::InterfacesMouseUp(button, x, y); }
    void InterfacesMenuUp() override { ::InterfacesMenuUp(); }
    void InterfacesMenuDown() override { ::InterfacesMenuDown(); }
    void InterfacesMenuLeft() override { ::InterfacesMenuLeft(); }
    void InterfacesMenuRight() override { ::InterfacesMenuRight(); }
    void InterfacesPressFocused() override { ::InterfacesPressFocused(); }
    void InterfacesReleaseFocused() override { ::InterfacesReleaseFocused(); }
};
}

void AddToInterfaceList(CPInterface* interface) { List().push_back(interface); }

void RemoveFromInterfaceList(CPInterface* interface)
{
    std::vector<CPInterface*>& interfaces = List();
    interfaces.erase(std::remove(interfaces.begin(), interfaces.end(), interface), interfaces.end());
}

const std::vector<CPInterface*>& GetInterfaceList() { return List(); }

void DeleteAllInterfaces()
{
    while (!List().empty())
        delete List().back();  // its destructor takes it off the list
}

void InterfacesMouseMove(float x, float y)
{
    if (CPScriptManager* scripts = GetScriptManager()) {
        char params[64];
        std::snprintf(params, sizeof params, "%.2f,%.2f", ScreenFraction(x, screenWidth),
                      ScreenFraction(y, screenHeight));
        scripts->PostToSubscribers("interface", "mouse_move", params);
    }
    ForEachNewestFirst([x, y](CPInterface& i) { i.SetCursorPos(x, y); });
}

void InterfacesMouseDown(int button, float x, float y)
{
    ForEachNewestFirst([=](CPInterface& i) { i.OnMouseDown(button, x, y); });
}

void InterfacesMouseUp(int button, float x, float y)
{
    ForEachNewestFirst([=](CPInterface& i) { i.OnMouseUp(button, x, y); });
}

void InterfacesMenuUp() { ForEachNewestFirst([](CPInterface& i) { i.SendMenuUp(); }); }
void InterfacesMenuDown() { ForEachNewestFirst([](CPInterface& i) { i.SendMenuDown(); }); }
void InterfacesMenuLeft() { ForEachNewestFirst([](CPInterface& i) { i.SendMenuLeft(); }); }
void InterfacesMenuRight() { ForEachNewestFirst([](CPInterface& i) { i.SendMenuRight(); }); }
void InterfacesPressFocused() { ForEachNewestFirst([](CPInterface& i) { i.PressFocusedButton(); }); }
void InterfacesReleaseFocused() { ForEachNewestFirst([](CPInterface& i) { i.ReleaseFocusedButton(); }); }
void InterfacesFocusNext() { ForEachNewestFirst([](CPInterface& i) { i.FocusNextButton(); }); }
void InterfacesFocusPrev() { ForEachNewestFirst([](CPInterface& i) { i.FocusPrevButton(); }); }

void InstallInterfaceInput()
{
    static InterfaceInput receiver;
    SetInterfaceInput(&receiver);
}
