#include "interface/EditBox.h"

#include "interface/FontManager.h"
#include "platform/system/CodePage.h"
#include "scene/GameObject.h"
#include "scene/RenderObject.h"

CPEditBox::CPEditBox(const SPTextField& field, int maxLength, const std::string& initialText)
    : m_field(field), m_maxLength(maxLength < 0 ? 0 : maxLength)
{
    m_text = initialText.substr(0, static_cast<size_t>(m_maxLength));
    LayOut();
}

void CPEditBox::SetText(const std::string& text)
{
    m_text = text.substr(0, static_cast<size_t>(m_maxLength));
    LayOut();
}

void CPEditBox::ProcessKey(int code)
{
    const unsigned char c = static_cast<unsigned char>(code & 0xFF);
    const bool room = m_text.size() < static_cast<size_t>(m_maxLength);
    if (IsGameLetterOrDigit(c) && room) {
        m_text += static_cast<char>(GameCharToUpper(c));
    } else if (c == ' ') {
        if (!room)
            return;
        m_text += ' ';
    } else if (c == 8) {
        if (!m_text.empty())
            m_text.pop_back();
    } else {
        return;
    }
    LayOut();
}

void CPEditBox::LayOut() { LayoutText(m_field.object.Get(), m_field.x, m_field.y, m_field.font, m_text + "_"); }
