#include "input/InterfaceInput.h"

namespace
{
class NoInterface : public IPInterfaceInput
{
public:
    void InterfacesMouseMove(float, float) override {}
    void InterfacesMouseDown(int, float, float) override {}
    void InterfacesMouseUp(int, float, float) override {}
    void InterfacesMenuUp() override {}
    void InterfacesMenuDown() override {}
    void InterfacesMenuLeft() override {}
    void InterfacesMenuRight() override {}
    void InterfacesPressFocused() override {}
    void InterfacesReleaseFocused() override {}
};

NoInterface g_noInterface;
IPInterfaceInput* g_receiver = nullptr;
}

void SetInterfaceInput(IPInterfaceInput* receiver) { g_receiver = receiver; }

IPInterfaceInput& GetInterfaceInput() { return g_receiver ? *g_receiver : g_noInterface; }
