#include "interface/Interface.h"

#include <algorithm>
#include <utility>

#include "core/FileReader.h"
#include "core/MemoryAccount.h"
#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "core/Tokenizer.h"
#include "input/Input.h"
#include "interface/FontManager.h"
#include "interface/InterfaceList.h"
#include "interface/InterfaceStrings.h"
#include "interface/LayoutReader.h"
#include "render/MaterialManager.h"
#include "render/Render.h"
#include "render/RenderBlock.h"
#include "scene/RenderObject.h"
#include "script/LuaScript.h"
#include "script/ScriptManager.h"

namespace
{
constexpr const char* kTextObjectName = "text";
constexpr const char* kCursorName = "cursor";

// The fields of a header line, split at commas.
std::vector<std::string> HeaderFields(const std::string& line)
{
    std::vector<std::string> fields;
    CPTokenizer tokens(line, ",", true);
    std::string field;
    while (tokens.NextToken(field))
        fields.push_back(field);
    return fields;
}

float FieldNumber(const std::vector<std::string>& fields, size_t index)
{
    return index < fields.size() ? static_cast<float>(std::atof(fields[index].c_str())) : 0.0f;
}
}

CPInterface::CPInterface() : CPGameObject("Interface")
{
    // Drawn as one mesh: its own quads, then the cursor and text children.
    SetKind(kRenderNodeMesh);
    m_renderObject = new CPRenderObject(this);
    SetRenderNode(m_renderObject);
    AddToInterfaceList(this);
}

CPInterface::~CPInterface()
{
    RemoveFromInterfaceList(this);
    // The counted references go before the objects they name.
    m_hovered = nullptr;
    m_windowMap.clear();
    m_windowList.clear();
    m_buttonList.clear();
    m_editBoxMap.clear();
    m_textMap.clear();
    m_cursorObject = nullptr;
    m_objectMap.clear();
}

std::string CPInterface::GetClassName() const { return "CPInterface - " + GetName(); }

void CPInterface::Activate(int32_t priority)
{
    m_active = 1;
    int32_t x = 0, y = 0;
    if (CNInput* input = GetInput())
        input->GetMousePos(&x, &y);
    InterfacesMouseMove(static_cast<float>(x), static_cast<float>(y));
    CPGameObject::Activate(priority);
}

void CPInterface::ActivateSilent(int32_t priority)
{
    m_active = 1;
    CPGameObject::Activate(priority);
}

void CPInterface::Deactivate()
{
    m_active = 0;
    // A hidden menu keeps no hovered button, so no click reaches it.
    if (m_hovered) {
        if (m_hovered->OnMouseOut(m_cursorX, m_cursorY))
            UpdateBuffers();
        m_hovered = nullptr;
    }
    CPGameObject::Deactivate();
}

void CPInterface::Load(const std::string& layoutName, int number)
{
    Rename(layoutName);
    const std::string path = "Data\\Interface\\" + layoutName + std::to_string(kLayoutWidth) + ".int";
    CPFileReader file(path);
    if (FAILED(file.Load())) {
        GetMessageLog()->Print(0, "Interface: \"%s\" could not be read; the interface \"%s\" shows nothing\n",
                               path.c_str(), layoutName.c_str());
        UpdateBuffers();
        return;
    }
    LoadLayout(file.GetData(), size_t(file.GetDataSize()), path, number);
}

void CPInterface::LoadLayout(const char* data, size_t size, const std::string& fileName, int number)
{
    CPLayoutReader reader(data, size, fileName);
    std::string texture;
    float referenceWidth = 0.0f, referenceHeight = 0.0f;
    ReadHeader(reader, number, texture, referenceWidth, referenceHeight);

    std::string line;
    size_t records = 0;
    while (reader.NextLine(line)) {
        ToLowerCase(line);
        const bool record = line == "window" || line == "button" || line == "textedit" || line == "text";
        if (record && ++records > kMaxLayoutRecords) {
            reader.Report("a layout holds at most " + std::to_string(kMaxLayoutRecords) +
                          " windows, buttons and texts; the rest are passed over");
            break;
        }
        if (line == "window")
            ReadWindow(reader, texture, referenceWidth, referenceHeight);
        else if (line == "button")
            ReadButton(reader, referenceWidth, referenceHeight);
        else if (line == "textedit")
            ReadTextField(reader, true);
        else if (line == "text")
            ReadTextField(reader, false);
        else
            reader.Report("not a record keyword (window, button, text, textedit); the line is passed over");
    }
    UpdateBuffers();
}

void CPInterface::ReadHeader(CPLayoutReader& reader, int number, std::string& texture, float& referenceWidth,
                             float& referenceHeight)
{
    std::string line;
    // 1: the owning script (script names are kept lower-case).
    if (!reader.NextLine(line)) {
        reader.Report("the layout is empty");
        return;
    }
    std::string scriptName = line;
    ToLowerCase(scriptName);
    CPSmartPtr<CPLuaScript> script;
    if (CPScriptManager* scripts = GetScriptManager())
        script = scripts->FindScript(scriptName);
    if (script)
        SetScript(script.Get());
    else
        reader.Report("no script \"" + line + "\"; the interface's commands go nowhere");

    // 2: the texture of every window and the size its coordinates are measured in.
    if (!reader.NextLine(line)) {
        reader.Report("the layout ends before its texture line");
        return;
    }
    std::vector<std::string> fields = HeaderFields(line);
    texture = fields.empty() ? std::string() : fields[0];
    referenceWidth = FieldNumber(fields, 1);
    referenceHeight = FieldNumber(fields, 2);
    if (!(referenceWidth > 0.0f && referenceHeight > 0.0f))
        reader.Report("the texture line needs a width and a height greater than 0");

    // 3: the light and the effect.
    if (!reader.NextLine(line)) {
        reader.Report("the layout ends before its light line");
        return;
    }
    fields = HeaderFields(line);
    if (fields.size() > 1 && fields[1] == "on") {
        m_lightOn = 1;
        m_light = GfxLight();
        m_light.Type = GFXLIGHT_DIRECTIONAL;
        m_light.Direction = VECTOR3(FieldNumber(fields, 2), FieldNumber(fields, 3), FieldNumber(fields, 4));
        const COLORVALUE colour(FieldNumber(fields, 5), FieldNumber(fields, 6), FieldNumber(fields, 7), 0.0f);
        m_light.Diffuse = colour;
        m_light.Specular = colour;
        m_light.Range = 10000.0f;
    }
    const char* effect = fields.size() > 8 && fields[8] == "smooth" ? "interface2.fx" : "interface.fx";
    if (CPMaterialManager* materials = GetMaterialManager()) {
        // A script may give any number; the key saturates rather than wraps.
        const int64_t passKey = std::clamp<int64_t>(int64_t(number) + kPassKeyBase, INT32_MIN, INT32_MAX);
        m_renderObject->SetMaterial(materials->GetMaterial(static_cast<int32_t>(passKey), effect, {texture}));
    }
}

void CPInterface::ReadWindow(CPLayoutReader& reader, const std::string& texture, float referenceWidth,
                             float referenceHeight)
{
    auto window = std::make_unique<CPWindow>(this);
    window->SetVisible(1);
    if (!window->Load(reader, referenceWidth, referenceHeight))
        return;
    if (window->GetName() == kCursorName) {
        MakeCursor(*window, texture);
        return;
    }
    m_windowMap[window->GetName()] = window.get();
    m_windowList.emplace_back(window.get());
    m_ownedWindows.push_back(std::move(window));
}

void CPInterface::ReadButton(CPLayoutReader& reader, float referenceWidth, float referenceHeight)
{
    auto button = std::make_unique<CPButton>(this);
    button->SetVisible(1);
    button->Load(reader, referenceWidth, referenceHeight);
    m_windowMap[button->GetName()] = button.get();
    m_windowList.emplace_back(button.get());
    m_buttonList.emplace_back(button.get());
    m_ownedWindows.push_back(std::move(button));
}

void CPInterface::MakeCursor(const CPWindow& window, const std::string& texture)
{
    auto* cursor = new CPGameObject(kCursorName);
    cursor->SetKind(kRenderNodeMesh);
    auto* renderObject = new CPRenderObject(cursor);
    const CPVertex* vertices = window.GetVertices();
    const uint16_t* indices = window.GetIndices();
    renderObject->SetMesh(std::vector<CPVertex>(vertices, vertices + 4), std::vector<uint16_t>(indices, indices + 6));
    if (CPMaterialManager* materials = GetMaterialManager())
        renderObject->SetMaterial(materials->GetMaterial(kCursorPassKey, "interface.fx", {texture}));
    cursor->SetRenderNode(renderObject);
    const float w = vertices[1].x, h = vertices[2].y;
    cursor->AddPartBox(CPBoundingBox(VECTOR3(w / 2.0f, h / 2.0f, 0.0f), VECTOR3(w / 2.0f, h / 2.0f, 0.0f)));
    AddChild(cursor);
    cursor->UpdateTransform();
    m_cursorObject = cursor;
    m_objectMap[kCursorName] = cursor;
}

CPGameObject* CPInterface::AddTextObject()
{
    auto* object = new CPGameObject(kTextObjectName);
    object->SetKind(kRenderNodeMesh);
    object->SetRenderNode(new CPRenderObject(object));
    AddChild(object);
    return object;
}

void CPInterface::ReadTextField(CPLayoutReader& reader, bool editable)
{
    std::string text;
    if (!reader.NextLine(text)) {
        reader.Report(editable ? "the file ends where an edit line belongs" : "the file ends where a text line belongs");
        return;
    }
    const LayoutLine line(text);
    SPTextField field;
    field.object = AddTextObject();
    std::string layout;
    if (editable) {
        // name x,y,font,maximum length[,layout word[,initial text]]
        if (!line.HasNumbers(0, 2) || line.Count() < 4)
            reader.Report("an edit line needs x, y, a font and a maximum length");
        field.x = line.Number(0) + 0.5f;
        field.y = line.Number(1) + 0.5f;
        field.font = line.Text(2);
        layout = line.Text(4);
    } else {
        // name font,x,y,string key[,layout word]
        if (!line.HasNumbers(1, 2) || line.Count() < 4)
            reader.Report("a text line needs a font, x, y and a string key");
        field.font = line.Text(0);
        field.x = line.Number(1) + 0.5f;
        field.y = line.Number(2) + 0.5f;
        layout = line.Text(4);
    }
    ApplyLayoutWord(layout, field.x, field.y);

    if (editable) {
        // The box cuts a longer maximum to its own bound.
        if (line.Integer(3) > CPEditBox::kMaxLength)
            reader.Report("an edit box holds at most " + std::to_string(CPEditBox::kMaxLength) +
                          " characters; its maximum length is cut to that");
        auto editBox = std::make_unique<CPEditBox>(field, line.Integer(3), line.Text(5));
        m_editBoxMap[line.name] = editBox.get();
        m_ownedEditBoxes.push_back(std::move(editBox));
        m_textMap[line.name] = field;
    } else {
        field.text = GetInterfaceString(line.Text(3));
        LayoutText(field.object.Get(), field.x, field.y, field.font, field.text);
        m_textMap[line.name] = field;
    }
}

void CPInterface::UpdateBuffers()
{
    std::vector<CPVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(m_windowList.size() * 4);
    indices.reserve(m_windowList.size() * 6);
    uint16_t base = 0;
    for (const CPSmartPtr<CPWindow>& element : m_windowList) {
        // Four vertices each must stay within 16-bit indices.
        if (!element->IsVisible() || vertices.size() + 4 > 65536)
            continue;
        const CPVertex* quad = element->GetVertices();
        const uint16_t* quadIndices = element->GetIndices();
        for (int i = 0; i < 4; ++i) {
            CPVertex vertex = quad[i];
            vertex.x += element->GetX();
            vertex.y += element->GetY();
            vertices.push_back(vertex);
        }
        for (int i = 0; i < 6; ++i)
            indices.push_back(static_cast<uint16_t>(quadIndices[i] + base));
        base = static_cast<uint16_t>(base + 4);
    }
    m_renderObject->SetMesh(std::move(vertices), std::move(indices));
}

void CPInterface::Draw()
{
    CPRender* render = GetRender();
    if (!render)
        return;
    if (m_lightOn)
        render->SubmitLight(m_light);  // refused once the frame holds 30
    if (CPRenderBlock* root = render->GetRootBlock())
        root->SubmitRenderTree(this);
}

// --- mouse and keys ---

void CPInterface::SetCursorPos(float x, float y)
{
    m_cursorX = x;
    m_cursorY = y;
    if (!m_active || !m_cursorObject)
        return;
    m_cursorObject->SetPosition(VECTOR3(x, y, 0.0f));
    m_cursorObject->UpdateTransform();
    UpdateHover(x, y);
}

void CPInterface::UpdateHover(float x, float y)
{
    bool changed = false;
    if (m_hovered && !m_hovered->HitTest(x, y)) {
        changed = m_hovered->OnMouseOut(x, y);
        m_hovered = nullptr;
    }
    for (auto it = m_windowList.rbegin(); it != m_windowList.rend(); ++it) {
        CPWindow* element = it->Get();
        if (!element->IsSelectable() || !element->HitTest(x, y))
            continue;
        m_hovered = element;
        if (element->OnMouseOver(x, y)) {
            UpdateBuffers();
            return;
        }
        m_hovered = nullptr;  // a plain window is told, not kept
        break;
    }
    if (changed)
        UpdateBuffers();
}

void CPInterface::OnMouseDown(int button, float x, float y)
{
    if (m_active && m_hovered && m_hovered->OnMouseDown(button, x, y))
        UpdateBuffers();
}

void CPInterface::OnMouseUp(int button, float x, float y)
{
    if (m_active && m_hovered && m_hovered->OnMouseUp(button, x, y))
        UpdateBuffers();
}

bool CPInterface::IsInButtonList(const CPWindow* element) const
{
    return element && std::any_of(m_buttonList.begin(), m_buttonList.end(),
                                  [element](const CPSmartPtr<CPButton>& button) { return button.Get() == element; });
}

void CPInterface::MoveFocus(int step)
{
    if (!m_active || m_buttonList.empty())
        return;
    const int count = static_cast<int>(m_buttonList.size());
    int start = step > 0 ? 0 : count - 1;
    if (IsInButtonList(m_hovered.Get())) {
        for (int i = 0; i < count; ++i)
            if (m_buttonList[size_t(i)].Get() == m_hovered.Get())
                start = ((i + step) % count + count) % count;
    }
    for (int n = 0, i = start; n < count; ++n, i = ((i + step) % count + count) % count) {
        CPButton* button = m_buttonList[size_t(i)].Get();
        if (button->IsSelectable()) {
            UpdateHover(button->GetX() + 1.0f, button->GetY() + 1.0f);
            return;
        }
    }
}

void CPInterface::FocusNextButton() { MoveFocus(1); }

void CPInterface::FocusPrevButton() { MoveFocus(-1); }

void CPInterface::PressOrReleaseFocused(bool press)
{
    if (!m_active || !IsInButtonList(m_hovered.Get()))
        return;
    const float x = m_hovered->GetX() + 1.0f, y = m_hovered->GetY() + 1.0f;
    if (press ? m_hovered->OnMouseDown(0, x, y) : m_hovered->OnMouseUp(0, x, y))
        UpdateBuffers();
}

void CPInterface::PressFocusedButton() { PressOrReleaseFocused(true); }

void CPInterface::ReleaseFocusedButton() { PressOrReleaseFocused(false); }

void CPInterface::SendMenuCommand(const char* command)
{
    if (!m_active)
        return;
    CPScriptManager* scripts = GetScriptManager();
    if (CPLuaScript* script = GetScript(); scripts && script)
        scripts->PostToObject(CPSmartPtr<CPLuaScript>(script), command, "");
}

void CPInterface::SendMenuUp() { SendMenuCommand("menu_up"); }

void CPInterface::SendMenuDown() { SendMenuCommand("menu_down"); }

void CPInterface::SendMenuLeft() { SendMenuCommand("menu_left"); }

void CPInterface::SendMenuRight() { SendMenuCommand("menu_right"); }

// --- what the script functions reach ---

CPWindow* CPInterface::FindWindow(const std::string& name) const
{
    auto it = m_windowMap.find(name);
    return it == m_windowMap.end() ? nullptr : it->second.Get();
}

CPButton* CPInterface::FindButton(const std::string& name) const
{
    CPWindow* element = FindWindow(name);
    return IsInButtonList(element) ? static_cast<CPButton*>(element) : nullptr;
}

SPTextField* CPInterface::FindTextField(const std::string& name)
{
    auto it = m_textMap.find(name);
    return it == m_textMap.end() ? nullptr : &it->second;
}

CPEditBox* CPInterface::FindEditBox(const std::string& name) const
{
    auto it = m_editBoxMap.find(name);
    return it == m_editBoxMap.end() ? nullptr : it->second.Get();
}

std::vector<CPEditBox*> CPInterface::GetEditBoxes() const
{
    std::vector<CPEditBox*> boxes;
    for (const auto& box : m_ownedEditBoxes)
        boxes.push_back(box.get());
    return boxes;
}

void CPInterface::SetFieldText(const std::string& name, const std::string& text)
{
    if (SPTextField* field = FindTextField(name)) {
        LayoutText(field->object.Get(), field->x, field->y, field->font, text);
        // What is never laid out is not kept either; a text the memory
        // account refused leaves the old one.
        if (!IsMemoryChargeRefused())
            field->text = text.substr(0, CPFontManager::kMaxGlyphs);
    }
}

void CPInterface::SetFieldPosition(const std::string& name, float x, float y)
{
    if (SPTextField* field = FindTextField(name)) {
        const float oldX = std::exchange(field->x, x), oldY = std::exchange(field->y, y);
        LayoutText(field->object.Get(), field->x, field->y, field->font, field->text);
        // Refused by the memory account, the text stays where it is drawn.
        if (IsMemoryChargeRefused()) {
            field->x = oldX;
            field->y = oldY;
        }
    }
}

void CPInterface::SetFieldFont(const std::string& name, const std::string& font, const std::string& text)
{
    if (SPTextField* field = FindTextField(name))
        LayoutText(field->object.Get(), field->x, field->y, font, text);
}

void CPInterface::DeselectCurrentButton()
{
    if (!IsInButtonList(m_hovered.Get()))
        return;
    if (m_hovered->OnMouseOut(0.0f, 0.0f))
        UpdateBuffers();
    m_hovered = nullptr;
}

void CPInterface::LockButton(const std::string& name)
{
    CPButton* button = FindButton(name);
    if (!button)
        return;
    button->SetEnabled(0);
    if (m_hovered.Get() == button) {
        button->OnMouseOut(0.0f, 0.0f);
        m_hovered = nullptr;
    }
}

void CPInterface::UnlockButton(const std::string& name)
{
    if (CPButton* button = FindButton(name))
        button->SetEnabled(1);
}

void CPInterface::SelectCursor(const std::string& name)
{
    if (m_cursorObject)
        m_cursorObject->SetVisible(0);
    CPSmartPtr<CPGameObject>& entry = m_objectMap[name];
    m_cursorObject = entry;
    m_cursorName = name;
    if (m_cursorObject) {
        m_cursorObject->SetVisible(1);
        m_cursorObject->SetPosition(VECTOR3(m_cursorX, m_cursorY, 0.0f));
        m_cursorObject->UpdateTransform();
    }
}
