#include "script/ScriptManager.h"

#include "core/FileReader.h"
#include "core/MessageLog.h"
#include "core/StringUtils.h"
#include "core/TextReader.h"
#include "core/Tokenizer.h"
#include "script/ScriptCommandQueue.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTotals.h"

namespace
{
CPScriptManager* g_scriptManager = nullptr;

const char* const kListPath = "Data\\Scripts\\list.dat";

int KindFromWord(const std::string& word)
{
    if (word == "t_level")
        return 1;
    if (word == "t_interface")
        return 2;
    if (word == "t_system")
        return 3;
    return 0;
}
}

CPScriptManager* GetScriptManager() { return g_scriptManager; }

std::vector<std::string> SplitCommandParams(const std::string& params)
{
    std::vector<std::string> result;
    SplitCommandParams(params, result);
    return result;
}

void SplitCommandParams(const std::string& params, std::vector<std::string>& out)
{
    CPTokenizer tokenizer(params, ",", true);
    size_t count = 0;
    for (;; ++count) {
        if (count == out.size())
            out.emplace_back();
        if (!tokenizer.NextToken(out[count]))
            break;
    }
    out.resize(count);
}

CPScriptManager::CPScriptManager()
{
    m_scripts.reserve(100);
    m_subscribers.reserve(100);
    m_message.name.reserve(CPScriptCommandQueue::kSlotName);
    m_message.params.reserve(CPScriptCommandQueue::kSlotParams);
    g_scriptManager = this;
}

CPScriptManager::~CPScriptManager()
{
    for (auto& [name, script] : m_scripts)
        script->PostReleaseAll();
    // Every script hears it before it goes: one suspended at Update() is
    // resumed once more to read its commands (the loop has ended, so nothing
    // else would run it). A script that ended, failed or never ran is not.
    // These resumptions are one pass over all scripts, bounded as the
    // kernel's are.
    {
        CPScriptPass lastPass;
        for (auto& [name, script] : m_scripts)
            if (!script->IsDone())
                script->Update();
    }
    m_subscribers.clear();
    m_scripts.clear();
    for (CPLuaScript* script : m_owned)
        delete script;
    m_owned.clear();
    if (g_scriptManager == this)
        g_scriptManager = nullptr;
}

bool CPScriptManager::LoadScriptList()
{
    CPFileReader reader(kListPath, false);
    if (FAILED(reader.Load())) {
        GetMessageLog()->Print(0, "%s cannot be read: no scripts", kListPath);
        return false;
    }

    bool complete = true;
    const char* data = reader.GetData();
    const size_t size = static_cast<size_t>(reader.GetDataSize());
    CPTextReader text(data, size);
    std::string line;
    while (text.ReadLine(line)) {
        // The line feed that ended the line is already counted, unless the
        // line was the unterminated last one.
        const bool lastUnterminated = text.IsAtEnd() && size > 0 && data[size - 1] != '\n';
        const int lineNumber = text.GetLineFeedCount() + (lastUnterminated ? 1 : 0);
        // Runs of blanks separate like one blank: the empty tokens between
        // them would otherwise shift the kind and the subscriptions.
        std::vector<std::string> tokens;
        CPTokenizer tokenizer(line, " ", true);
        std::string token;
        while (tokenizer.NextToken(token)) {
            TrimString(token);
            if (!token.empty())
                tokens.push_back(token);
        }
        if (tokens.empty())
            continue;
        std::string name = tokens[0];
        ToLowerCase(name);

        const std::string kindWord = tokens.size() > 1 ? tokens[1] : std::string();
        const int kind = KindFromWord(kindWord);
        if (kind == 0)
            GetMessageLog()->Print(0, "%s line %d: script '%s' has the unknown kind '%s'", kListPath, lineNumber,
                                   name.c_str(), kindWord.c_str());
        std::vector<std::string> subscriptions;
        for (size_t i = 2; i < tokens.size(); ++i) {
            std::string subscription = tokens[i];
            ToLowerCase(subscription);
            subscriptions.push_back(subscription);
        }

        auto* script = new CPLuaScript();
        script->SetKind(kind);
        if (script->Load(name) < 0) {
            // One missing source must not drop the scripts listed after it.
            GetMessageLog()->Print(0, "%s line %d: script '%s': Data\\Scripts\\%s.lua cannot be read", kListPath,
                                   lineNumber, name.c_str(), name.c_str());
            delete script;
            complete = false;
            continue;
        }
        m_owned.push_back(script);
        m_scripts[name] = CPSmartPtr<CPLuaScript>(script);
        for (const std::string& s : subscriptions)
            m_subscribers[s].push_back(script);
    }
    return complete;
}

CPSmartPtr<CPLuaScript> CPScriptManager::FindScript(const std::string& name) const
{
    auto it = m_scripts.find(name);
    return it == m_scripts.end() ? CPSmartPtr<CPLuaScript>() : it->second;
}

std::vector<CPLuaScript*> CPScriptManager::GetSubscribers(const std::string& subscription) const
{
    auto it = m_subscribers.find(subscription);
    return it == m_subscribers.end() ? std::vector<CPLuaScript*>() : it->second;
}

const ScriptCommand& CPScriptManager::Message(const std::string& command, const std::string& params)
{
    m_message.name = command;
    SplitCommandParams(params, m_message.params);
    return m_message;
}

namespace
{
void ReportDroppedCommands(const CPLuaScript* script, const std::string& why)
{
    if (lua_State* state = script->GetState())
        ReportScriptLimit(state, ScriptLimit::Commands,
                          "commands sent to it are dropped: " + why + " (this is logged once)");
}

void ReportFullQueue(const CPLuaScript* script)
{
    ReportDroppedCommands(script, "its queue holds " + std::to_string(script->GetQueueSize()) +
                                      " commands, at most " + std::to_string(CPScriptCommandQueue::kMaxCommands) +
                                      " or " + std::to_string(CPScriptCommandQueue::kMaxBytes >> 20) + " MiB");
}

// False (reported) when the script's queue cannot take a command of that
// many characters whatever its parameters: then it is not even split.
bool HasRoomFor(const CPLuaScript* script, size_t characters)
{
    const CPScriptCommandQueue& queue = script->GetQueue();
    if (queue.Size() < CPScriptCommandQueue::kMaxCommands &&
        queue.Bytes() + sizeof(ScriptCommand) + characters <= CPScriptCommandQueue::kMaxBytes)
        return script->AllScriptsHaveRoomFor(sizeof(ScriptCommand) + characters);
    ReportFullQueue(script);
    return false;
}
} // namespace

bool CPScriptManager::FitsACommand(std::span<CPLuaScript* const> targets, const std::string& command,
                                   const std::string& params)
{
    const size_t length = command.size() + params.size();
    bool anyRoom = false;
    for (const CPLuaScript* script : targets) {
        if (!script->IsRunning())
            continue;
        if (length > kMaxCommandText)
            ReportDroppedCommands(script, "one of " + std::to_string(length) + " characters is longer than " +
                                              std::to_string(kMaxCommandText));
        else
            anyRoom = HasRoomFor(script, length) || anyRoom;
    }
    return anyRoom;
}

void CPScriptManager::Deliver(CPLuaScript* script, const ScriptCommand& message)
{
    if (!script->IsRunning())
        return;
    // A refusal by the memory of all scripts is said by the script itself.
    if (!script->PostCommand(message) && !script->GetQueue().Admits(message))
        ReportFullQueue(script);
}

void CPScriptManager::PostToScript(const std::string& scriptName, const std::string& command,
                                   const std::string& params)
{
    auto it = m_scripts.find(scriptName);
    CPLuaScript* const target = it == m_scripts.end() ? nullptr : it->second.Get();
    if (!target || !target->IsRunning() || !FitsACommand({&target, 1}, command, params))
        return;
    Deliver(target, Message(command, params));
}

void CPScriptManager::PostToSubscribers(const std::string& subscription, const std::string& command,
                                        const std::string& params)
{
    auto it = m_subscribers.find(subscription);
    if (it == m_subscribers.end() || !FitsACommand(it->second, command, params))
        return;
    const ScriptCommand& message = Message(command, params);
    for (CPLuaScript* script : it->second)
        Deliver(script, message);
}

void CPScriptManager::PostToObject(CPSmartPtr<CPLuaScript> script, const std::string& command,
                                   const std::string& params)
{
    CPLuaScript* const target = script.Get();
    if (!target || !target->IsRunning() || !FitsACommand({&target, 1}, command, params))
        return;
    Deliver(target, Message(command, params));
    script = nullptr;
}
