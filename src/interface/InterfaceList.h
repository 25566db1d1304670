#pragma once
// The list of every live interface, and the broadcasts that hand the mouse
// and the menu keys to all of them: the input task calls them through its
// interface hook (input/InterfaceInput.h), which InstallInterfaceInput
// fills; two script functions move the focus. Each broadcast serves the
// newest interface first; each interface reacts only as its state allows.
#include <cstddef>
#include <vector>

class CPInterface;

// The constructor and destructor of an interface keep the list.
void AddToInterfaceList(CPInterface* interface);
void RemoveFromInterfaceList(CPInterface* interface);
// The live interfaces, oldest first.
const std::vector<CPInterface*>& GetInterfaceList();
// Deletes every interface still alive (scripts never free theirs); the
// program calls it once its loop has ended.
void DeleteAllInterfaces();

// "mouse_move" with the position as fractions of the screen ("%.2f,%.2f")
// to every "interface" listener, active interface or not; then every
// interface's SetCursorPos.
void InterfacesMouseMove(float x, float y);
void InterfacesMouseDown(int button, float x, float y);
void InterfacesMouseUp(int button, float x, float y);
void InterfacesMenuUp();
void InterfacesMenuDown();
void InterfacesMenuLeft();
void InterfacesMenuRight();
void InterfacesPressFocused();
void InterfacesReleaseFocused();
void InterfacesFocusNext();
void InterfacesFocusPrev();

// Makes the input task's calls reach the broadcasts above.
void InstallInterfaceInput();
