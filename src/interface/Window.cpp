#include "interface/Window.h"

#include <cstdio>

#include "core/Settings.h"
#include "interface/Interface.h"
#include "interface/LayoutReader.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"

namespace
{
// The height scale of "stretch", 1/768 as the layouts were made with it.
constexpr float kStretchHeight = 0.0013020834f;
constexpr size_t kWindowNumbers = 8;
}

CPWindow::CPWindow(CPInterface* owner) : m_owner(owner)
{
    for (CPVertex& vertex : m_vertices)
        vertex.diffuse = 0xFFFFFFFFu;  // the interface effects multiply by it
}

bool CPWindow::HitTest(float x, float y) const
{
    return m_x + m_vertices[0].x <= x && x <= m_x + m_vertices[1].x && m_y + m_vertices[0].y <= y &&
           y <= m_y + m_vertices[2].y;
}

void CPWindow::Setup(const std::string& name, float referenceWidth, float referenceHeight, float x, float y, float w,
                     float h, float tu, float tv, float tw, float th)
{
    m_name = name;
    m_x = x - 0.5f;
    m_y = y - 0.5f;
    m_visible = 1;
    // A reference size of nothing would divide by zero; the loader reports it.
    const float rw = referenceWidth > 0.0f ? referenceWidth : 1.0f;
    const float rh = referenceHeight > 0.0f ? referenceHeight : 1.0f;
    const float u0 = tu / rw, u1 = (tu + tw) / rw;
    const float v0 = tv / rh, v1 = (tv + th) / rh;
    const float corners[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {w, h, u1, v1}, {0, h, u0, v1}};
    for (int i = 0; i < 4; ++i) {
        m_vertices[i].x = corners[i][0];
        m_vertices[i].y = corners[i][1];
        m_vertices[i].z = 0.0f;
        m_vertices[i].u0 = corners[i][2];
        m_vertices[i].v0 = corners[i][3];
    }
    m_indices = {0, 1, 2, 0, 2, 3};
}

bool CPWindow::Load(CPLayoutReader& reader, float referenceWidth, float referenceHeight)
{
    std::string text;
    if (!reader.NextLine(text)) {
        reader.Report("the file ends where a window line belongs");
        return false;
    }
    const LayoutLine line(text);
    if (!line.HasNumbers(0, kWindowNumbers))
        reader.Report("a window line needs x, y, w, h, tu, tv, tw and th; what is missing reads as 0");
    float w = line.Number(2), h = line.Number(3);
    const std::string& layout = line.Text(9);
    if (layout == "stretch") {
        w = w * static_cast<float>(screenWidth) / 1024.0f;
        h = h * static_cast<float>(screenHeight) * kStretchHeight;
    }
    Setup(line.name, referenceWidth, referenceHeight, line.Number(0), line.Number(1), w, h, line.Number(4),
          line.Number(5), line.Number(6), line.Number(7));
    if (line.Count() > 8)
        SetVisible(line.Text(8) == "false" ? 0 : 1);
    if (layout != "stretch")
        ApplyLayoutWord(layout, m_x, m_y);
    return true;
}

bool CPWindow::OnMouseOver(float, float)
{
    PostToListeners("mouse_window_over", m_name);
    return false;
}

bool CPWindow::OnMouseOut(float, float)
{
    PostToListeners("mouse_window_out", m_name);
    return false;
}

bool CPWindow::OnMouseUp(int, float x, float y)
{
    if (HitTest(x, y)) {
        char position[64];
        std::snprintf(position, sizeof position, ",%.2f,%.2f", x, y);
        PostToOwner("window", m_name + position);
    }
    return false;
}

void CPWindow::SetSize(float w, float h)
{
    m_vertices[0].x = 0.0f;
    m_vertices[0].y = 0.0f;
    m_vertices[1].x = w;
    m_vertices[1].y = 0.0f;
    m_vertices[2].x = w;
    m_vertices[2].y = h;
    m_vertices[3].x = 0.0f;
    m_vertices[3].y = h;
}

void CPWindow::PostToListeners(const char* command, const std::string& params)
{
    if (CPScriptManager* scripts = GetScriptManager())
        scripts->PostToSubscribers("interface", command, params);
}

void CPWindow::PostToOwner(const char* command, const std::string& params) const
{
    CPScriptManager* scripts = GetScriptManager();
    if (!scripts || !m_owner)
        return;
    if (CPLuaScript* script = m_owner->GetScript())
        scripts->PostToObject(CPSmartPtr<CPLuaScript>(script), command, params);
}

CPButton::CPButton(CPInterface* owner) : CPWindow(owner)
{
    for (auto& state : m_states)
        state = std::make_unique<CPWindow>(owner);
}

void CPButton::SetEnabled(uint8_t enabled)
{
    m_state = kNormal;
    if (m_owner)
        m_owner->UpdateBuffers();
    CPWindow::SetEnabled(enabled);
}

bool CPButton::HitTest(float x, float y) const { return m_states[kNormal]->HitTest(x, y); }

bool CPButton::Load(CPLayoutReader& reader, float referenceWidth, float referenceHeight)
{
    m_state = kNormal;
    bool complete = true;
    for (auto& state : m_states)
        complete = complete && state->Load(reader, referenceWidth, referenceHeight);
    const CPWindow& normal = *m_states[kNormal];
    SetVisible(normal.IsVisible() ? 1 : 0);
    m_name = normal.GetName();
    m_x = normal.GetX();
    m_y = normal.GetY();
    return complete;
}

void CPButton::SetVisible(uint8_t visible)
{
    m_state = kNormal;
    CPWindow::SetVisible(visible);
}

bool CPButton::OnMouseOver(float, float)
{
    m_state = kHover;
    PostToListeners("mouse_button_over", m_name);
    return true;
}

bool CPButton::OnMouseOut(float, float)
{
    m_state = kNormal;
    PostToListeners("mouse_button_out", m_name);
    return true;
}

bool CPButton::OnMouseDown(int button, float, float)
{
    if (button != 0)
        return false;
    m_state = kPressed;
    return true;
}

bool CPButton::OnMouseUp(int button, float x, float y)
{
    if (button != 0)
        return false;
    if (HitTest(x, y)) {
        m_state = kHover;
        PostToOwner("button", m_name);
    } else {
        m_state = kNormal;
    }
    return true;
}
