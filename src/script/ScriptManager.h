#pragma once
// The script manager: owns every script of "Data\Scripts\list.dat", knows
// them by name and by the subscriptions they declared, and delivers commands
// into their queues.
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SmartPtr.h"
#include "script/LuaScript.h"
#include "script/ScriptCommand.h"

class CPScriptManager
{
public:
    CPScriptManager();
    // Posts "release_all" to every script and resumes once more each one
    // suspended at Update() so it reads it; then empties both maps and
    // deletes every script it made, each once.
    virtual ~CPScriptManager();

    CPScriptManager(const CPScriptManager&) = delete;
    CPScriptManager& operator=(const CPScriptManager&) = delete;

    // Creates and loads every listed script. False when the list cannot be
    // read or a listed source is missing (that script is skipped, the rest
    // are loaded).
    bool LoadScriptList();

    // The script of that name (compared exactly: names are stored lower-case), or null.
    CPSmartPtr<CPLuaScript> FindScript(const std::string& name) const;
    // The subscribers of a subscription in list order (empty when none).
    std::vector<CPLuaScript*> GetSubscribers(const std::string& subscription) const;
    size_t GetScriptCount() const { return m_scripts.size(); }

    // A command whose name and parameters are longer than this is dropped
    // before it is split: split, it would take many times its length.
    static constexpr size_t kMaxCommandText = 65536;

    // Queue a command in running targets only; anything unknown is dropped.
    // A command too long, or one a target's full queue refuses, is dropped
    // too, with one line naming that target (once per target).
    void PostToScript(const std::string& scriptName, const std::string& command, const std::string& params);
    void PostToSubscribers(const std::string& subscription, const std::string& command, const std::string& params);
    void PostToObject(CPSmartPtr<CPLuaScript> script, const std::string& command, const std::string& params);

private:
    std::unordered_map<std::string, CPSmartPtr<CPLuaScript>> m_scripts;
    std::unordered_map<std::string, std::vector<CPLuaScript*>> m_subscribers;
    // Every script made by the list, in list order; a name listed twice
    // leaves the earlier script here and in the subscriber vectors only.
    std::vector<CPLuaScript*> m_owned;
    // The command being posted, kept so posting reuses its room.
    ScriptCommand m_message;
    // m_message with the command and its split parameters.
    const ScriptCommand& Message(const std::string& command, const std::string& params);
    // Posts the message to a running script; a refusal is reported.
    void Deliver(CPLuaScript* script, const ScriptCommand& message);
    // False when no running target can take the command (it is too long, or
    // every target's queue is full), so it is not even split; each refusal
    // is reported.
    bool FitsACommand(std::span<CPLuaScript* const> targets, const std::string& command, const std::string& params);
};

// The one manager, or null when none exists.
CPScriptManager* GetScriptManager();

// Splits command parameters at "," with quotes keeping commas; each parameter
// trimmed. An empty text gives none.
std::vector<std::string> SplitCommandParams(const std::string& params);
// The same into out, reusing the strings it holds.
void SplitCommandParams(const std::string& params, std::vector<std::string>& out);
