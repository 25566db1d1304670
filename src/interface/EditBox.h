#pragma once
// Text fields of an interface and the edit box that takes typed characters
// into one of them. An edit box always shows its text followed by "_".
#include <cstddef>
#include <string>
#include <string_view>

#include "core/MMObject.h"
#include "core/SmartPtr.h"

class CPGameObject;

// One text or edit field: its object (a "text" object whose render object
// holds the laid-out glyphs), its font, its position in screen pixels and
// its current text.
struct SPTextField
{
    CPSmartPtr<CPGameObject> object;
    std::string font;
    float x = 0.0f;
    float y = 0.0f;
    std::string text;
};

class CPEditBox : public IPMMObject
{
public:
    // The longest text a box takes: many times the game's longest (a
    // player's name of 16), and a layout cannot make the game hold more.
    static constexpr int kMaxLength = 256;

    // field: copied (its object, font and position are where the edit box
    // draws); maxLength below 0 counts as 0, above kMaxLength as kMaxLength.
    // The text is laid out at once. What the text keeps is charged through
    // LayoutText to the memory account in force (core/MemoryAccount.h): a
    // text refused there leaves the box as it was (empty, for a new one).
    CPEditBox(const SPTextField& field, int maxLength, const std::string& initialText = "");

    size_t GetSize() const override { return sizeof(*this); }
    std::string GetClassName() const override { return "CPEditBox"; }

    // The first maximum-length characters of the text, as given.
    void SetText(std::string_view text);
    // A typed character code (its low byte is the character): a letter or
    // digit of the code page is appended upper-cased, a blank appended,
    // backspace (8) removes the last character; nothing goes beyond the
    // maximum length. Other codes, and a refused character, change nothing
    // and lay nothing out.
    void ProcessKey(int code);
    const std::string& GetText() const { return m_text; }
    size_t GetLength() const { return m_text.size(); }
    int GetMaxLength() const { return m_maxLength; }
    const SPTextField& GetField() const { return m_field; }

private:
    // Lays the text out and makes it the box's; false, nothing changed, when
    // the memory account refuses it.
    bool Take(std::string text);

    SPTextField m_field;
    std::string m_text;
    int m_maxLength;
};
