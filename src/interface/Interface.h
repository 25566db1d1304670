#pragma once
// One screen of the game's menus or its heads-up display: a game object
// built from a text layout ("Data\Interface\<name>1024.int") of windows,
// three-state buttons, text fields and edit boxes. Its render object holds
// the quads of all visible windows in one vertex and one index array; its
// children are the mouse cursor object and one object per text field. The
// layout names the script that receives the interface's button, window and
// menu commands.
//
// Every live interface is in the interface list (InterfaceList.h); the
// newest is served first by the broadcasts of the mouse and the keys.
//
// Ownership: the interface owns its windows, buttons and edit boxes; its
// cursor and text objects are its children (the game object deletes them).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "interface/EditBox.h"
#include "interface/Window.h"
#include "platform/gfx/GfxTypes.h"
#include "scene/GameObject.h"

class CPLayoutReader;
class CPRenderObject;

class CPInterface : public CPGameObject
{
public:
    // The layouts are drawn for a screen of this size.
    static constexpr int kLayoutWidth = 1024;
    // The pass key of a layout is this plus its number; the cursor's is fixed.
    static constexpr int kPassKeyBase = 200;
    static constexpr int kCursorPassKey = 205;
    // The priority the script functions activate interfaces at.
    static constexpr int32_t kScriptPriority = 450;
    // A layout's records (windows, buttons, texts) past this many are passed
    // over: the game's largest has about a hundred, and a script makes its
    // interfaces from layouts it may have written itself.
    static constexpr size_t kMaxLayoutRecords = 4096;

    CPInterface();
    ~CPInterface() override;

    size_t GetSize() const override { return sizeof(*this); }
    // "CPInterface - " and the name.
    std::string GetClassName() const override;

    // Active, the input task's mouse position broadcast to every interface,
    // then the game object's activation (the script starts at the priority
    // and receives "add_object").
    void Activate(int32_t priority) override;
    // The same without the mouse broadcast.
    virtual void ActivateSilent(int32_t priority);
    // Inactive, the hovered button left (so a hidden menu never takes a
    // click), then the game object's deactivation ("delete_object").
    void Deactivate() override;
    // Reads the layout of that name (the number is not part of the file name;
    // it orders the interface by its pass key, 200 + number). A missing file
    // leaves an interface that draws nothing; bad lines are reported with
    // their line number and passed over.
    virtual void Load(const std::string& layoutName, int number);
    // The layout from bytes already read (fileName names it in reports).
    void LoadLayout(const char* data, size_t size, const std::string& fileName, int number);
    // Queues the interface, its cursor and its texts for this frame, and its
    // light while the frame has room for one.
    virtual void Draw();
    // Rebuilds the render object's arrays from the visible windows.
    void UpdateBuffers();

    // --- mouse and keys (the broadcasts of InterfaceList.h call these) ---
    // Stores the position; while active and with a cursor, moves the cursor
    // there and finds the element under it.
    void SetCursorPos(float x, float y);
    // The element under the point becomes the hovered one (the topmost
    // selectable element; a plain window is told and let go again).
    void UpdateHover(float x, float y);
    void OnMouseDown(int button, float x, float y);
    void OnMouseUp(int button, float x, float y);
    // The keyboard focus to the next or previous selectable button, wrapping.
    void FocusNextButton();
    void FocusPrevButton();
    // Enter on the focused button: mouse button 0 pressed and released there.
    void PressFocusedButton();
    void ReleaseFocusedButton();
    // "menu_up" and the like to the script, while active.
    void SendMenuUp();
    void SendMenuDown();
    void SendMenuLeft();
    void SendMenuRight();

    // --- what the script functions reach ---
    // The window or button of the window map, or null.
    CPWindow* FindWindow(const std::string& name) const;
    // The window map's entry when it is a button, or null.
    CPButton* FindButton(const std::string& name) const;
    SPTextField* FindTextField(const std::string& name);
    CPEditBox* FindEditBox(const std::string& name) const;
    // Every edit box of the layout in file order (one a later one of its
    // name hides from FindEditBox included).
    std::vector<CPEditBox*> GetEditBoxes() const;
    // The field's text becomes text and is laid out at its position in its font.
    void SetFieldText(const std::string& name, const std::string& text);
    // The field moves to (x, y) and its stored text is laid out there again.
    void SetFieldPosition(const std::string& name, float x, float y);
    // The text laid out in another font; the field's own font and text stay.
    void SetFieldFont(const std::string& name, const std::string& font, const std::string& text);
    // The hovered button, if it is one, is left (normal look, "mouse_button_out").
    void DeselectCurrentButton();
    // Disables the button; the hovered one is left first. Enabling leaves the hover alone.
    void LockButton(const std::string& name);
    void UnlockButton(const std::string& name);
    // The object map's entry of the name becomes the cursor (none when the
    // map has no such object); the old cursor is hidden.
    void SelectCursor(const std::string& name);

    bool IsInterfaceActive() const { return m_active != 0; }
    CPWindow* GetHovered() const { return m_hovered.Get(); }
    CPGameObject* GetCursorObject() const { return m_cursorObject.Get(); }
    const std::string& GetCursorName() const { return m_cursorName; }
    float GetCursorX() const { return m_cursorX; }
    float GetCursorY() const { return m_cursorY; }
    CPRenderObject* GetRenderObject() const { return m_renderObject; }
    const std::vector<CPSmartPtr<CPWindow>>& GetWindowList() const { return m_windowList; }
    const std::vector<CPSmartPtr<CPButton>>& GetButtonList() const { return m_buttonList; }
    bool IsLightOn() const { return m_lightOn != 0; }
    const GfxLight& GetLight() const { return m_light; }

private:
    void ReadHeader(CPLayoutReader& reader, int number, std::string& texture, float& referenceWidth,
                    float& referenceHeight);
    void ReadWindow(CPLayoutReader& reader, const std::string& texture, float referenceWidth, float referenceHeight);
    void ReadButton(CPLayoutReader& reader, float referenceWidth, float referenceHeight);
    void ReadTextField(CPLayoutReader& reader, bool editable);
    void MakeCursor(const CPWindow& window, const std::string& texture);
    // A new "text" object (kind 0, its own render object) among the children.
    CPGameObject* AddTextObject();
    bool IsInButtonList(const CPWindow* element) const;
    void MoveFocus(int step);
    void PressOrReleaseFocused(bool press);
    void SendMenuCommand(const char* command);

    std::vector<std::unique_ptr<CPWindow>> m_ownedWindows;   // owned: windows and buttons
    std::vector<std::unique_ptr<CPEditBox>> m_ownedEditBoxes; // owned
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    CPRenderObject* m_renderObject; // the render node, owned by the game object
    std::unordered_map<std::string, CPSmartPtr<CPWindow>> m_windowMap;
    std::vector<CPSmartPtr<CPWindow>> m_windowList;
    std::vector<CPSmartPtr<CPButton>> m_buttonList;
    std::unordered_map<std::string, CPSmartPtr<CPEditBox>> m_editBoxMap;
    CPSmartPtr<CPWindow> m_hovered;
    std::unordered_map<std::string, SPTextField> m_textMap;
    GfxLight m_light;
    uint8_t m_lightOn = 0;
    CPSmartPtr<CPGameObject> m_cursorObject;
    std::unordered_map<std::string, CPSmartPtr<CPGameObject>> m_objectMap;
    uint8_t m_active = 0;
    std::string m_cursorName;
};
