#include "input/Input.h"

#include <cstdio>
#include <cstdlib>

#include "core/FileWriter.h"
#include "core/MessageLog.h"
#include "core/TextFile.h"
#include "core/Tokenizer.h"
#include "input/KeyNames.h"

namespace
{
CNInput* g_input = nullptr;
}

CNInput::CNInput() { g_input = this; }

CNInput::~CNInput()
{
    if (g_input == this)
        g_input = nullptr;
}

bool CNInput::Start()
{
    if (FAILED(LoadActionBindings("Actions.cfg")))
        GetMessageLog()->Print(0, "Input: \"Actions.cfg\" could not be read; no keys are bound\n");
    return IPTask::Start();
}

HRESULT CNInput::LoadActionBindings(const std::string& fileName)
{
    std::vector<std::string> lines;
    if (!ReadTextFileLines(fileName, lines))
        return E_FAIL;
    for (auto& key : m_keys)
        key = KeyBinding();
    m_actions.clear();
    m_actionNames.clear();

    for (const std::string& line : lines) {
        CPTokenizer tokens(line, ";", true);
        std::string field[4];
        for (auto& f : field)
            tokens.NextToken(f);
        if (field[3] == "true") {
            int n = std::atoi(field[2].c_str()) & 0x7F;
            m_buttons[n] = {static_cast<uint8_t>(n), "", field[0], 1, 1};
            m_actions[field[0]] = {static_cast<uint8_t>(n), field[2], field[1], 1, 1};
        } else {
            int i = FindKeyCode(field[2]);
            if (i < 0) {
                GetMessageLog()->Print(0, "Input: unknown key name \"%s\" for the action \"%s\"\n",
                                       field[2].c_str(), field[0].c_str());
                i = 0;
            }
            m_keys[i] = {static_cast<uint8_t>(i), field[2], field[0], 1, 0};
            m_actions[field[0]] = {static_cast<uint8_t>(i), field[2], field[1], 1, 0};
        }
        m_actionNames.push_back(field[0]);
    }
    m_loaded = true;
    return S_OK;
}

std::string CNInput::FormatActionBindings() const
{
    std::string text;
    for (const std::string& name : m_actionNames) {
        auto it = m_actions.find(name);
        KeyBinding record = it == m_actions.end() ? KeyBinding() : it->second;
        std::string third = record.fromButton ? std::to_string(static_cast<unsigned>(record.code)) : record.keyText;
        text += name + ";" + record.nameText + ";" + third + ";" + (record.fromButton ? "true" : "false") + "\r\n";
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

CNInput* GetInput() { return g_input; }
