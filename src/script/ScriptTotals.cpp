#include "script/ScriptTotals.h"

#include <algorithm>
#include <utility>

#include "core/Kernel.h"
#include "script/ScriptKeptObjects.h"

namespace
{
ScriptTotalLimits g_limits;
uint64_t g_taken[3] = {};

// Everything the game holds for scripts: the sum the memory bound checks.
// What the host holds for an open state is in its memory already; what it
// still holds for closed ones (models and interfaces outlive their script)
// is added.
uint64_t HeldForAllScripts()
{
    return g_taken[static_cast<int>(ScriptTotal::Memory)] + GetClosedScriptsKeptBytes();
}

uint64_t TakenOf(ScriptTotal kind)
{
    return kind == ScriptTotal::Memory ? HeldForAllScripts() : g_taken[static_cast<int>(kind)];
}

struct PassClock
{
    uint64_t serial = 0;
    // The kernel's pass the current one follows (kernelSeen: one was seen).
    uint64_t kernelPass = 0;
    bool kernelSeen = false;
    int opened = 0; // CPScriptPass scopes
    int64_t used = 0;
    size_t owedLeft = 0;
    size_t putOff = 0;
};
PassClock g_pass;

void BeginPass()
{
    ++g_pass.serial;
    g_pass.used = 0;
    g_pass.owedLeft = g_pass.putOff;
    g_pass.putOff = 0;
}
} // namespace

ScriptTotalLimits GetScriptTotalLimits() { return g_limits; }
ScriptTotalLimits SetScriptTotalLimits(const ScriptTotalLimits& limits) { return std::exchange(g_limits, limits); }

uint64_t GetScriptTotal(ScriptTotal kind) { return TakenOf(kind); }

uint64_t GetScriptTotalBound(ScriptTotal kind)
{
    switch (kind) {
    case ScriptTotal::Memory:
        return g_limits.memory;
    case ScriptTotal::Writes:
        return g_limits.writes;
    default:
        return g_limits.files;
    }
}

bool ScriptTotalAdmits(ScriptTotal kind, uint64_t own, uint64_t amount)
{
    const uint64_t bound = GetScriptTotalBound(kind);
    const uint64_t taken = TakenOf(kind);
    if (taken > bound || amount > bound - taken)
        return false;
    const uint64_t shared = bound - bound / 8;
    if (taken + amount <= shared)
        return true;
    return own <= bound / 64 && amount <= bound / 64 - own;
}

namespace
{
// Whole MiB, or KiB below one.
std::string SizeText(uint64_t bytes)
{
    return bytes >= (uint64_t(1) << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}
} // namespace

std::string ScriptTotalText(ScriptTotal kind)
{
    const uint64_t taken = GetScriptTotal(kind);
    const uint64_t bound = GetScriptTotalBound(kind);
    switch (kind) {
    case ScriptTotal::Memory:
        return "the scripts together hold " + SizeText(taken) + " of the " + SizeText(bound) + " they may hold";
    case ScriptTotal::Writes:
        return "the scripts together have written " + SizeText(taken) + " of the " + SizeText(bound) +
               " they may write";
    default:
        return "the scripts together have created " + std::to_string(taken) + " files of the " +
               std::to_string(bound) + " they may create";
    }
}

void AddToScriptTotal(ScriptTotal kind, uint64_t amount) { g_taken[static_cast<int>(kind)] += amount; }

void TakeFromScriptTotal(ScriptTotal kind, uint64_t amount)
{
    uint64_t& taken = g_taken[static_cast<int>(kind)];
    taken -= std::min(taken, amount);
}

CPScriptPass::CPScriptPass()
{
    ++g_pass.opened;
    BeginPass();
}

CPScriptPass::~CPScriptPass() { --g_pass.opened; }

uint64_t CurrentScriptPass()
{
    if (g_pass.opened > 0)
        return g_pass.serial;
    const CPKernel* kernel = GetKernel();
    if (!kernel || !kernel->IsInPass())
        return 0;
    if (!g_pass.kernelSeen || kernel->GetPassCount() != g_pass.kernelPass) {
        g_pass.kernelSeen = true;
        g_pass.kernelPass = kernel->GetPassCount();
        BeginPass();
    }
    return g_pass.serial;
}

int64_t ScriptPassTimeLeft(bool owed)
{
    const int64_t pass = int64_t(g_limits.passMilliseconds) * 1000000;
    int64_t left = pass - g_pass.used;
    // Twice the least share: a resumption stopped at its deadline may run a
    // little past it, and the owed script must still find its share left.
    // At most half the pass, so many owed scripts cannot put off the rest.
    if (!owed)
        left -= std::min(int64_t(g_pass.owedLeft) * 2 * ScriptPassLeastShare(), pass / 2);
    return std::max<int64_t>(left, 0);
}

int64_t ScriptPassLeastShare() { return int64_t(g_limits.passMilliseconds) * 100000; }

void NoteOwedScriptTurn()
{
    if (g_pass.owedLeft > 0)
        --g_pass.owedLeft;
}

void NoteScriptPutOff() { ++g_pass.putOff; }

void AddScriptPassTime(int64_t nanoseconds) { g_pass.used += std::max<int64_t>(nanoseconds, 0); }

int64_t GetScriptPassTimeUsed() { return g_pass.used; }
