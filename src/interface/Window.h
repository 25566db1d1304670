#pragma once
// The elements of an interface: CPWindow, one textured quad with a name, a
// position and visible and enabled flags; CPButton, a window that draws one
// of three quads by its state (normal, hover, pressed) and sends "button"
// to the interface's script when clicked. Both report the mouse to the
// scripts that listen to "interface". The mouse operations answer whether
// the element's look changed, so that the interface rebuilds its buffers.
//
// Ownership: the interface owns its windows and buttons; a button owns its
// three state windows. The owner link is plain.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/MMObject.h"
#include "render/Vertex.h"

class CPInterface;
class CPLayoutReader;

class CPWindow : public IPMMObject
{
public:
    explicit CPWindow(CPInterface* owner);
    ~CPWindow() override = default;
    CPWindow(const CPWindow&) = delete;
    CPWindow& operator=(const CPWindow&) = delete;

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPWindow"; }

    virtual void SetEnabled(uint8_t enabled) { m_enabled = enabled ? 1 : 0; }
    // Inside the quad at the position, all four edges included.
    virtual bool HitTest(float x, float y) const;
    // Name, position (x - 0.5, y - 0.5), visible, and the quad of size w, h
    // showing the texture rectangle tu, tv, tw, th of a texture measured as
    // referenceWidth by referenceHeight.
    void Setup(const std::string& name, float referenceWidth, float referenceHeight, float x, float y, float w,
               float h, float tu, float tv, float tw, float th);
    // Reads one window line: the name, then x, y, w, h, tu, tv, tw, th and
    // optionally a visibility word ("false" hides) and a layout word
    // ("stretch" scales the size to the screen, the others move the
    // position). A missing line leaves an empty quad; a short or bad one is
    // reported and its missing numbers read as 0. False at the end of the file.
    virtual bool Load(CPLayoutReader& reader, float referenceWidth, float referenceHeight);
    // The four vertices and six indices drawn for the element, relative to its position.
    virtual const CPVertex* GetVertices() const { return m_vertices.data(); }
    virtual const uint16_t* GetIndices() const { return m_indices.data(); }
    virtual void SetVisible(uint8_t visible) { m_visible = visible ? 1 : 0; }
    // Posts "mouse_window_over" / "mouse_window_out" with the name to the
    // "interface" listeners; the look does not change.
    virtual bool OnMouseOver(float x, float y);
    virtual bool OnMouseOut(float x, float y);
    virtual bool OnMouseDown(int button, float x, float y) { return false; }
    // Over the window (any button): posts "window" with "name,x,y" to the
    // interface's script.
    virtual bool OnMouseUp(int button, float x, float y);

    // The quad becomes (0, 0) to (w, h); its texture coordinates stay.
    void SetSize(float w, float h);

    const std::string& GetName() const { return m_name; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }
    void SetPosition(float x, float y)
    {
        m_x = x;
        m_y = y;
    }
    bool IsVisible() const { return m_visible != 0; }
    bool IsEnabled() const { return m_enabled != 0; }
    // Enabled and visible: the focus and the mouse may pick it.
    bool IsSelectable() const { return IsVisible() && IsEnabled(); }
    CPInterface* GetOwner() const { return m_owner; }

protected:
    // Posts to the scripts listening to "interface".
    static void PostToListeners(const char* command, const std::string& params);
    // Posts to the script of the owner interface.
    void PostToOwner(const char* command, const std::string& params) const;

    CPInterface* m_owner; // not owned
    std::array<CPVertex, 4> m_vertices;
    std::array<uint16_t, 6> m_indices{0, 1, 2, 0, 2, 3};
    std::string m_name;
    uint8_t m_visible = 1;
    uint8_t m_enabled = 1;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

class CPButton : public CPWindow
{
public:
    enum State { kNormal = 0, kHover = 1, kPressed = 2 };

    explicit CPButton(CPInterface* owner);

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPButton"; }

    // Back to normal, the owner's buffers rebuilt, then the flag.
    void SetEnabled(uint8_t enabled) override;
    // The normal window's test.
    bool HitTest(float x, float y) const override;
    // Three window lines: normal, hover, pressed. The name, position and
    // visibility are the normal line's; the other two give only their quads.
    bool Load(CPLayoutReader& reader, float referenceWidth, float referenceHeight) override;
    // The quad of the current state's window.
    const CPVertex* GetVertices() const override { return m_states[m_state]->GetVertices(); }
    const uint16_t* GetIndices() const override { return m_states[m_state]->GetIndices(); }
    // Back to normal, then the flag.
    void SetVisible(uint8_t visible) override;
    // Hover look, "mouse_button_over" to the listeners.
    bool OnMouseOver(float x, float y) override;
    // Normal look, "mouse_button_out" to the listeners.
    bool OnMouseOut(float x, float y) override;
    // The left button presses (no hit test); the others do nothing.
    bool OnMouseDown(int button, float x, float y) override;
    // The left button released over the button: hover look and "button"
    // with the name to the interface's script; elsewhere: normal look.
    bool OnMouseUp(int button, float x, float y) override;

    int GetState() const { return m_state; }
    const CPWindow& GetStateWindow(int state) const { return *m_states[state]; }

private:
    std::array<std::unique_ptr<CPWindow>, 3> m_states; // owned
    int m_state = kNormal;
};
