#pragma once
// What all scripts together may take from the game. Each limit of
// ScriptSandbox.h holds for one script, so scripts each within their own
// added up: nine menu scripts made one pass of the game take 36 s, held
// 546 MB more than an idle one and wrote 604 MB. These bounds hold for the
// sum over every script; a refusal at one names the script that asked.
//
// A bound's last eighth is kept for scripts that have taken little of it
// (at most a sixty-fourth): the game's own scripts take far less than that,
// so scripts that fill the rest cannot starve them.
#include <cstdint>
#include <string>

struct ScriptTotalLimits
{
    // Every script's heap, what the host holds for it (HoldScriptMemory) and
    // the commands queued for it, at any time.
    uint64_t memory = uint64_t(512) << 20;
    // Bytes written into the game folder over the program's run.
    uint64_t writes = uint64_t(256) << 20;
    // Files created over the run, less those removed.
    uint64_t files = 1024;
    // The wall time of the scripts' resumptions in one pass (and a tenth
    // more when a script that had nearly the whole pass runs to its own
    // limit).
    uint32_t passMilliseconds = 10'000;
};
ScriptTotalLimits GetScriptTotalLimits();
// Returns the previous limits; tests lower them.
ScriptTotalLimits SetScriptTotalLimits(const ScriptTotalLimits& limits);

enum class ScriptTotal
{
    Memory,
    Writes,
    Files,
};
// What all scripts have taken of the kind.
uint64_t GetScriptTotal(ScriptTotal kind);
uint64_t GetScriptTotalBound(ScriptTotal kind);
// Whether a script that has taken own may take amount more: within seven
// eighths of the bound, or within the whole bound while the script's own
// stays within a sixty-fourth of it.
bool ScriptTotalAdmits(ScriptTotal kind, uint64_t own, uint64_t amount);
void AddToScriptTotal(ScriptTotal kind, uint64_t amount);
// Gives back what was taken; never below nothing.
void TakeFromScriptTotal(ScriptTotal kind, uint64_t amount);

// --- the pass over all scripts ---

// A pass is the kernel's task pass, or one a CPScriptPass opens (the last
// resumption of every script at shut-down). A resumption outside any pass
// (tests, tools) is bounded by its own limits only.
class CPScriptPass
{
public:
    CPScriptPass();
    ~CPScriptPass();
    CPScriptPass(const CPScriptPass&) = delete;
    CPScriptPass& operator=(const CPScriptPass&) = delete;
};
// The pass a resumption starting now belongs to, numbered from 1, or 0
// outside any pass. A new kernel pass begins a new one.
uint64_t CurrentScriptPass();
// What a resumption starting now may take of the pass, in nanoseconds: the
// bound less what the pass's resumptions took. A script put off in the pass
// before (owed) has the rest; the others leave twice the least share for
// each owed script that has not had its turn yet (at most half the pass), so
// scripts that fill every pass cannot keep one from running.
int64_t ScriptPassTimeLeft(bool owed);
// The least time a resumption starts with: a script is put off to the next
// pass rather than started with less. A tenth of the pass; the game's own
// resumptions take milliseconds.
int64_t ScriptPassLeastShare();
// An owed script has its turn (resumed or put off again).
void NoteOwedScriptTurn();
// A script is put off to the next pass.
void NoteScriptPutOff();
// A resumption of the pass ended after the nanoseconds.
void AddScriptPassTime(int64_t nanoseconds);
int64_t GetScriptPassTimeUsed();

// How much of the bound all scripts have taken, for a refusal's line: "the
// scripts together hold 448 MiB of the 512 MiB they may hold".
std::string ScriptTotalText(ScriptTotal kind);
