#pragma once
// What the input task tells the open interfaces: pointer moves and clicks,
// menu steps and the focused button. The interfaces sit above input in the
// build, so they install their receiver at start-up; until then there is no
// interface and every call goes nowhere.
class IPInterfaceInput
{
public:
    virtual ~IPInterfaceInput() = default;
    // Positions are the input task's cursor in pixels; buttons 0 left, 1 right, 2 middle.
    virtual void InterfacesMouseMove(float x, float y) = 0;
    virtual void InterfacesMouseDown(int button, float x, float y) = 0;
    virtual void InterfacesMouseUp(int button, float x, float y) = 0;
    virtual void InterfacesMenuUp() = 0;
    virtual void InterfacesMenuDown() = 0;
    virtual void InterfacesMenuLeft() = 0;
    virtual void InterfacesMenuRight() = 0;
    virtual void InterfacesPressFocused() = 0;
    virtual void InterfacesReleaseFocused() = 0;
};

// receiver: not owned; null restores "no interface".
void SetInterfaceInput(IPInterfaceInput* receiver);
// The installed receiver, or one that does nothing.
IPInterfaceInput& GetInterfaceInput();
