#include "interface/EditBox.h"

#include <algorithm>

#include "core/MemoryAccount.h"
#include "interface/FontManager.h"
#include "platform/system/CodePage.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

CPEditBox::CPEditBox(const SPTextField& field, int maxLength, const std::string& initialText)
    : m_field(field), m_maxLength(std::clamp(maxLength, 0, kMaxLength))
{
    Take(initialText.substr(0, static_cast<size_t>(m_maxLength)));
}

void CPEditBox::SetText(std::string_view text) { Take(std::string(text.substr(0, static_cast<size_t>(m_maxLength)))); }

void CPEditBox::ProcessKey(int code)
{
    const unsigned char c = static_cast<unsigned char>(code & 0xFF);
    const bool room = m_text.size() < static_cast<size_t>(m_maxLength);
    std::string text = m_text;
    if (IsGameLetterOrDigit(c) && room) {
        text += static_cast<char>(GameCharToUpper(c));
    } else if (c == ' ') {
        if (!room)
            return;
        text += ' ';
    } else if (c == 8) {
        if (!text.empty())
            text.pop_back();
    } else {
        return;
    }
    Take(std::move(text));
}

bool CPEditBox::Take(std::string text)
{
    LayoutText(m_field.object.Get(), m_field.x, m_field.y, m_field.font, text + "_");
    if (IsMemoryChargeRefused())
        return false;
    m_text = std::move(text);
    return true;
}
