#include "scriptapi/InterfaceScriptFunctions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/AppState.h"
#include "interface/Interface.h"
#include "interface/InterfaceList.h"
#include "interface/InterfaceStrings.h"
#include "race/Level.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/ModelScriptFunctions.h"
#include "scene/RenderObjectManager.h"
#include "scene/SceneScriptFunctions.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptSandbox.h"
#include "scriptapi/ScriptArguments.h"

// Every function reads all its arguments first. A null interface (nil, a
// destroyed interface or another object) and a name the interface does not
// hold make a function do nothing, with the defaults its row gives.

namespace
{
// CreateInterface(layout name, number) -> interface; nil once the script
// keeps kMaxScriptInterfaces, or when the texts of the layout would take
// more than the script's memory has left.
int CreateInterface(lua_State* L)
{
    const char* layout = ArgString(L, 1);
    const int32_t number = ArgInt(L, 2);
    if (!AdmitScriptObject(L, ScriptKept::Interfaces, "CreateInterface")) {
        PushObject(L, nullptr);
        return 1;
    }
    auto* interface = new CPInterface();
    {
        CPScriptMemoryScope scope(L, "CreateInterface", false);
        // A layout name is a file name: it stays inside the game folder.
        if (CheckScriptPath(L, layout))
            interface->Load(layout, number);
        if (scope.WasRefused()) {
            delete interface;
            interface = nullptr;
        }
    }
    if (interface) {
        interface->AddRef();
        KeepScriptObject(L, ScriptKept::Interfaces, interface->GetSerial());
    }
    PushObject(L, interface);
    return 1;
}

// ActivateInterface(interface)
int ActivateInterface(lua_State* L)
{
    if (CPInterface* interface = ArgObject<CPInterface>(L, 1))
        interface->Activate(CPInterface::kScriptPriority);
    return 0;
}

// SilentActivateInterface(interface)
int SilentActivateInterface(lua_State* L)
{
    if (CPInterface* interface = ArgObject<CPInterface>(L, 1))
        interface->ActivateSilent(CPInterface::kScriptPriority);
    return 0;
}

// UpdateInterface(interface): drawn this frame.
int UpdateInterface(lua_State* L)
{
    if (CPInterface* interface = ArgObject<CPInterface>(L, 1))
        interface->Draw();
    return 0;
}

// UpdateInterfaceBuffers(interface)
int UpdateInterfaceBuffers(lua_State* L)
{
    if (CPInterface* interface = ArgObject<CPInterface>(L, 1))
        interface->UpdateBuffers();
    return 0;
}

// The window or button named by arguments 1 and 2, or null.
CPWindow* ArgWindow(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    return interface ? interface->FindWindow(name) : nullptr;
}

// SetWindowVisible(interface, window name, visible): no rebuild.
int SetWindowVisible(lua_State* L)
{
    CPWindow* window = ArgWindow(L);
    const bool visible = ArgFlag(L, 3);
    if (window)
        window->SetVisible(visible ? 1 : 0);
    return 0;
}

// (interface, window name, a, b): the window gets the two numbers; no rebuild.
template <void (*Apply)(CPWindow&, float, float)> int WithWindowNumbers(lua_State* L)
{
    CPWindow* window = ArgWindow(L);
    const float a = ArgFloat(L, 3), b = ArgFloat(L, 4);
    if (window)
        Apply(*window, a, b);
    return 0;
}

// SetWindowPosition: exactly there.
void PlaceExactly(CPWindow& window, float x, float y) { window.SetPosition(x, y); }
// SetWindowPositionShop: half a pixel up and left, as the layouts place windows.
void PlaceAsLayouts(CPWindow& window, float x, float y) { window.SetPosition(x - 0.5f, y - 0.5f); }
// SetWindowSize
void Resize(CPWindow& window, float w, float h) { window.SetSize(w, h); }

// GetWindowPosition(interface, window name) -> x, y; -1, -1 for none.
int GetWindowPosition(lua_State* L)
{
    CPWindow* window = ArgWindow(L);
    PushNumber(L, window ? window->GetX() : -1.0f);
    PushNumber(L, window ? window->GetY() : -1.0f);
    return 2;
}

// GetTextPosition(interface, field name) -> x, y; -1, -1 for none.
int GetTextPosition(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    const SPTextField* field = interface ? interface->FindTextField(name) : nullptr;
    PushNumber(L, field ? field->x : -1.0f);
    PushNumber(L, field ? field->y : -1.0f);
    return 2;
}

// SetTextPosition(interface, field name, x, y)
int SetTextPosition(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    const float x = ArgFloat(L, 3), y = ArgFloat(L, 4);
    CPScriptMemoryScope scope(L, "SetTextPosition", false);
    if (interface)
        interface->SetFieldPosition(name, x, y);
    return 0;
}

// The text at the argument as given, or, for the "...String" functions, the
// text its key names in the game's text table (an unknown key enters it).
template <bool kByKey> std::string TextArgument(const char* argument)
{
    return kByKey ? GetInterfaceString(argument) : std::string(argument);
}

// SetText(interface, field name, text), SetTextString(interface, field name,
// key): nothing once the program is closing. What the text keeps is charged
// to the script; refused, the old text stays.
template <bool kByKey> int SetFieldText(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    const char* text = ArgString(L, 3);
    CPScriptMemoryScope scope(L, kByKey ? "SetTextString" : "SetText", false);
    if (interface && g_AppClosing == 0)
        interface->SetFieldText(name, TextArgument<kByKey>(text));
    return 0;
}

// SetFont(interface, field name, font, text), SetFontString(interface, field
// name, font, key): the field's own font and text stay.
template <bool kByKey> int SetFieldFont(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    const char* font = ArgString(L, 3);
    const char* text = ArgString(L, 4);
    CPScriptMemoryScope scope(L, kByKey ? "SetFontString" : "SetFont", false);
    if (interface)
        interface->SetFieldFont(name, font, TextArgument<kByKey>(text));
    return 0;
}

// The edit box named by arguments 1 and 2, or null; interface tells whether
// the interface itself was there.
CPEditBox* ArgEditBox(lua_State* L, CPInterface** interface = nullptr)
{
    CPInterface* owner = ArgObject<CPInterface>(L, 1);
    const char* name = ArgString(L, 2);
    if (interface)
        *interface = owner;
    return owner ? owner->FindEditBox(name) : nullptr;
}

// SetEditBoxText(interface, edit name, text): cut to the maximum length.
int SetEditBoxText(lua_State* L)
{
    CPEditBox* editBox = ArgEditBox(L);
    const char* text = ArgString(L, 3);
    CPScriptMemoryScope scope(L, "SetEditBoxText", false);
    if (editBox)
        editBox->SetText(text);
    return 0;
}

// EditBoxProcessKey(interface, edit name, code): the codes of the two
// letters Yo (low byte 168 and 184) are not taken.
int EditBoxProcessKey(lua_State* L)
{
    CPEditBox* editBox = ArgEditBox(L);
    const int32_t code = ArgInt(L, 3);
    const int lowByte = code & 0xFF;
    CPScriptMemoryScope scope(L, "EditBoxProcessKey", false);
    if (editBox && lowByte != 168 && lowByte != 184)
        editBox->ProcessKey(code);
    return 0;
}

// EditBoxTextLength(interface, edit name) -> length; no result without an interface.
int EditBoxTextLength(lua_State* L)
{
    CPInterface* interface = nullptr;
    CPEditBox* editBox = ArgEditBox(L, &interface);
    if (!interface)
        return 0;
    PushNumber(L, editBox ? double(editBox->GetLength()) : 0.0);
    return 1;
}

// GetEditBoxText(interface, edit name) -> text; no result without an interface.
int GetEditBoxText(lua_State* L)
{
    CPInterface* interface = nullptr;
    CPEditBox* editBox = ArgEditBox(L, &interface);
    if (!interface)
        return 0;
    PushString(L, editBox ? editBox->GetText().c_str() : "");
    return 1;
}

// SetCursor(interface, name): the name must be a string (or a number).
int SetCursor(lua_State* L)
{
    CPInterface* interface = ArgObject<CPInterface>(L, 1);
    const char* name = ArgRequiredString(L, 2);
    if (interface)
        interface->SelectCursor(name);
    return 0;
}

// DeselectCurrentButton(interface)
int DeselectCurrentButton(lua_State* L)
{
    if (CPInterface* interface = ArgObject<CPInterface>(L, 1))
        interface->DeselectCurrentButton();
    return 0;
}

// IMenuRight(), IMenuLeft(): the focus of every interface moves.
int IMenuRight(lua_State*)
{
    InterfacesFocusNext();
    return 0;
}

int IMenuLeft(lua_State*)
{
    InterfacesFocusPrev();
    return 0;
}

// CreateArrow(description name, number) -> the arrow: the model's tree with
// the pass keys number + 205. Like every tree a script loads, the library
// keeps it and deletes it at shut-down if nothing else took it.
int CreateArrow(lua_State* L)
{
    const char* name = ArgString(L, 1);
    const int64_t base = int64_t(ArgInt(L, 2)) + 205;
    CPGameObject* arrow = nullptr;
    if (CheckScriptPath(L, name))
        arrow = LoadScriptModel(L, name, static_cast<int32_t>(std::min<int64_t>(base, INT32_MAX)), "CreateArrow");
    PushObject(L, arrow);
    return 1;
}

// The running level's speed value turns the speedometer arrow; without a
// level it rests.
float LevelSpeedValue()
{
    CPLevel* level = GetLevel();
    return level ? level->GetPlayerSpeed() : 0.0f;
}

// DrawArrow(arrow, x, y): turned by the speed from 45 degrees, placed at
// (x, y) and queued (the object alone) for this frame.
int DrawArrow(lua_State* L)
{
    CPGameObject* arrow = ArgObject<CPGameObject>(L, 1);
    const float x = ArgFloat(L, 2), y = ArgFloat(L, 3);
    if (!arrow)
        return 0;
    const float pi = 3.14159265358979f;
    const float angle = (LevelSpeedValue() * 7.2f) * pi / 180.0f + pi / 4.0f;
    MATRIX rotation, translation, placement;
    MatrixRotationZ(&rotation, angle);
    MatrixTranslation(&translation, x, y, 0.0f);
    MatrixMultiply(&placement, &rotation, &translation);
    arrow->SetParentMatrix(placement);
    arrow->MarkDirty();
    arrow->UpdateTransform();
    if (CPRender* render = GetRender())
        if (CPRenderBlock* root = render->GetRootBlock())
            root->AddNode(arrow);
    return 0;
}

const GameScriptFunction kInterfaceFunctions[] = {
    {"UpdateInterface", UpdateInterface},
    {"CreateInterface", CreateInterface},
    {"ActivateInterface", ActivateInterface},
    {"DeactivateInterface", ScriptDeactivateObject},
    {"SetWindowVisible", SetWindowVisible},
    {"SetWindowPosition", WithWindowNumbers<PlaceExactly>},
    {"GetWindowPosition", GetWindowPosition},
    {"SetText", SetFieldText<false>},
    {"SetTextString", SetFieldText<true>},
    {"UpdateInterfaceBuffers", UpdateInterfaceBuffers},
    {"SetWindowPositionShop", WithWindowNumbers<PlaceAsLayouts>},
    {"SetCursor", SetCursor},
    {"IMenuRight", IMenuRight},
    {"IMenuLeft", IMenuLeft},
    {"SetEditBoxText", SetEditBoxText},
    {"EditBoxTextLength", EditBoxTextLength},
    {"EditBoxProcessKey", EditBoxProcessKey},
    {"GetEditBoxText", GetEditBoxText},
    {"CreateArrow", CreateArrow},
    {"DrawArrow", DrawArrow},
    {"SetFont", SetFieldFont<false>},
    {"SetFontString", SetFieldFont<true>},
    {"DeselectCurrentButton", DeselectCurrentButton},
    {"SilentActivateInterface", SilentActivateInterface},
    {"SetWindowSize", WithWindowNumbers<Resize>},
    {"GetTextPosition", GetTextPosition},
    {"SetTextPosition", SetTextPosition},
};
}

std::span<const GameScriptFunction> GetInterfaceScriptFunctions() { return kInterfaceFunctions; }
