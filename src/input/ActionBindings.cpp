// The action bindings of the input task and their file, "Actions.cfg": one
// line per binding, "action;label;key name or button number;true|false".
#include <climits>
#include <cstdlib>

#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "input/Input.h"
#include "input/KeyNames.h"

namespace
{
// The number at the start of the text as the C library's atoi reads it (0
// when there is none), held to the int range instead of overflowing.
long LeadingNumber(const std::string& text)
{
    long n = std::strtol(text.c_str(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return n;
}

// The reader takes "//", "/*" and "*/" anywhere in a line for comments.
bool FormsCommentMarker(char first, char second)
{
    return (first == '/' && (second == '/' || second == '*')) || (first == '*' && second == '/');
}

// A field written so that the reader gives it back as it is. A field that
// holds the delimiter or a quote is written in quotes, each quote doubled,
// and so is a lone blank (the reader would trim it away). Two characters that
// the reader would take for a comment marker are kept apart by a quote: an
// empty quoted part between them, or, inside quotes, the second one written
// just outside.
std::string EncodeField(const std::string& field)
{
    const bool quoted = field == " " || field.find_first_of(";\"") != std::string::npos;
    std::string out = quoted ? "\"" : "";
    for (char c : field) {
        if (!out.empty() && FormsCommentMarker(out.back(), c)) {
            out += quoted ? std::string("\"") + c + "\"" : std::string("\"\"") + c;
            continue;
        }
        if (c == '"')
            out += '"';
        out += c;
    }
    return quoted ? out + "\"" : out;
}
}

HRESULT CNInput::LoadActionBindings(const std::string& fileName)
{
    std::vector<std::string> lines;
    if (!ReadTextFileLines(fileName, lines))
        return E_FAIL;
    SetActionBindingLines(lines);
    return S_OK;
}

void CNInput::SetActionBindingLines(const std::vector<std::string>& lines)
{
    // The button bindings keep what they held: nothing reads them for input.
    for (auto& key : m_keys)
        key = KeyBinding();
    m_actions.clear();
    m_actionNames.clear();

    for (const std::string& line : lines) {
        CPTokenizer tokens(line, ";", true);
        std::string field[4];
        for (auto& f : field)
            tokens.NextToken(f);
        const std::string& action = field[0];
        const std::string& label = field[1];
        const std::string& keyText = field[2];
        // A binding that cannot act keeps its record (bound 0), so the line
        // is written back as it was read.
        if (field[3] == "true") {
            long n = LeadingNumber(keyText);
            if (n >= 0 && n < kButtonBindingCount) {
                uint8_t button = static_cast<uint8_t>(n);
                m_buttons[button] = {button, "", action, 1, 1};
                m_actions[action] = {button, keyText, label, 1, 1};
            } else {
                GetMessageLog()->Print(0, "Input: the action \"%s\" names the mouse button %s, which does not exist\n",
                                       action.c_str(), keyText.c_str());
                m_actions[action] = {0, keyText, label, 0, 1};
            }
        } else {
            int code = FindKeyCode(keyText);
            if (code >= 0) {
                m_keys[code] = {static_cast<uint8_t>(code), keyText, action, 1, 0};
                m_actions[action] = {static_cast<uint8_t>(code), keyText, label, 1, 0};
            } else {
                GetMessageLog()->Print(0, "Input: unknown key name \"%s\" for the action \"%s\"; it binds nothing\n",
                                       keyText.c_str(), action.c_str());
                m_actions[action] = {0, keyText, label, 0, 0};
            }
        }
        m_actionNames.push_back(action);
    }
    m_loaded = true;
}

std::string CNInput::FormatActionBindings() const
{
    std::string text;
    for (const std::string& name : m_actionNames) {
        const KeyBinding* found = FindAction(name);
        KeyBinding record = found ? *found : KeyBinding();
        bool numbered = record.fromButton && record.bound;
        std::string third = numbered ? std::to_string(static_cast<unsigned>(record.code)) : record.keyText;
        text += EncodeField(name) + ";" + EncodeField(record.nameText) + ";" + EncodeField(third) + ";" +
                (record.fromButton ? "true" : "false") + "\r\n";
    }
    return text;
}

bool CNInput::SaveActionBindings()
{
    if (!m_loaded)
        return false;
    std::string text = FormatActionBindings();
    CPFileWriter writer("Actions.cfg");
    writer.Write(text.data(), static_cast<int>(text.size()));
    return SUCCEEDED(writer.Save());
}

bool CNInput::UpdateActionBindings()
{
    // Nothing read yet, so nothing to write: take what the file holds now.
    if (!m_loaded)
        return SUCCEEDED(LoadActionBindings("Actions.cfg"));
    // What is read back is the text that was written, so a file that could
    // not be written (it stays as it was) loses no rebinding either.
    const std::string text = FormatActionBindings();
    bool saved = SaveActionBindings();
    SetActionBindingLines(ReadTextLines(text.data(), text.size()));
    return saved;
}

const KeyBinding* CNInput::FindAction(const std::string& name) const
{
    auto it = m_actions.find(name);
    return it == m_actions.end() ? nullptr : &it->second;
}

void CNInput::SetActionBinding(const std::string& label, const std::string& keyName)
{
    // The records are searched in file order, so which of several matches
    // counts as the first does not depend on the hash map.
    auto firstRecord = [this](auto matches) -> KeyBinding* {
        for (const std::string& name : m_actionNames) {
            auto it = m_actions.find(name);
            if (it != m_actions.end() && matches(it->second))
                return &it->second;
        }
        return nullptr;
    };
    if (KeyBinding* holder = firstRecord([&](const KeyBinding& r) { return r.keyText == keyName; }))
        *holder = {0, GetKeyName(0), holder->nameText, 1, 0};

    int code = FindKeyCode(keyName);
    KeyBinding* labelled = firstRecord([&](const KeyBinding& r) { return r.nameText == label; });
    if (labelled && code >= 0) {
        labelled->keyText = keyName;
        labelled->code = static_cast<uint8_t>(code);
        labelled->bound = 1;
    }
}
