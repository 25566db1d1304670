#include "script/ScriptSandbox.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/GlobalTimer.h"
#include "core/MessageLog.h"
#include "platform/system/Clock.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptBaseFunctions.h"
#include "script/ScriptBlockPool.h"
#include "script/ScriptFiles.h"
#include "script/ScriptKeptObjects.h"
#include "script/ScriptStrings.h"
#include "script/ScriptTableFunctions.h"
#include "script/ScriptTotals.h"
#include "script/ScriptWatchdog.h"

namespace
{

size_t g_memoryLimit = kDefaultScriptMemoryLimit;
uint64_t g_instructionBudget = kDefaultScriptInstructionBudget;
uint32_t g_wallClockLimit = kDefaultScriptWallClockLimit;
int g_openFileLimit = kDefaultScriptOpenFileLimit;
uint64_t g_writeLimit = kDefaultScriptWriteLimit;
uint32_t g_fileCreationLimit = kDefaultScriptFileCreationLimit;

// The count hook runs every this many instructions: often enough to stop a
// loop within a millisecond, rarely enough to cost next to nothing.
// It also reads the clock, so a loop around a slow call is stopped soon
// after the wall-clock limit.
constexpr int kHookInterval = 1000;
// Every resumption of a coroutine the script made costs as much: one that
// ends before its first count would otherwise run uncounted, and a loop of
// such coroutines without bound.
constexpr int kCoroutineHookInterval = kHookInterval;
// Work charged from outside the virtual machine reads the clock this often.
constexpr uint64_t kClockCheckInterval = 10000;
// The compiler runs no instruction and some sources cost it time in the
// square of their length (a long chain of "or"), so it is given its source
// in slices this small, each charged and followed by a look at the clock.
constexpr size_t kCompileSlice = 256;
constexpr uint64_t kCompileCostPerByte = 4;
// A piece of load's reader costs this besides its bytes: the reader may be a
// library function, which runs no instruction either.
constexpr uint64_t kReaderCallCost = 16;
// A collection walks the heap: about a unit for every four bytes of it.
constexpr size_t kCollectedBytesPerUnit = 4;

// Refusals a script may have logged; a script that tries in a loop would
// otherwise flood the log and stall the game writing it.
constexpr int kMaxLoggedRefusals = 20;

void CountHook(lua_State* L, lua_Debug*);

// One per state, passed to Lua as the allocator's user data, so every thread
// of the state reaches it through lua_getallocf.
struct Sandbox
{
    std::string scriptName;
    // The state's memory; freed with the sandbox, after the state is closed.
    CPScriptBlockPool blocks;
    size_t used = 0;
    size_t limit = 0;
    // A block was made or grown since the collector's last step.
    bool allocated = false;
    // Collection cycles still to finish before the garbage of the last
    // allocation is surely swept (it may come in the middle of a cycle).
    int cyclesToFinish = 0;
    // The resumption under way.
    lua_State* resumed = nullptr;
    uint64_t executed = 0;
    uint64_t budget = 0;
    uint64_t nextClockCheck = 0;
    int64_t resumedAt = 0; // nanoseconds
    uint32_t wallClockLimit = 0;
    // When the resumption must have yielded, and whether that is the end of
    // the pass over all scripts rather than its own limit.
    int64_t deadline = 0;
    bool passDeadline = false;
    // The pass over all scripts in which it was last put off (0: never).
    uint64_t putOffPass = 0;
    // Set once the resumption is past a limit; every later instruction fails.
    bool spent = false;
    // Stops the resumption inside instructions the count hook does not see.
    CPScriptWatch watch{CountHook};
    char spentReason[96] = {};
    int refusalsLogged = 0;
    int openFiles = 0;
    int openFileLimit = 0;
    uint64_t written = 0;
    uint64_t writeLimit = 0;
    uint32_t filesCreated = 0;
    uint32_t fileCreationLimit = 0;
    bool launched = false;
    uint32_t lastLaunch = 0; // the game's milliseconds
    unsigned limitsReported = 0; // one bit per ScriptLimit
    // What the script made that the host keeps.
    std::shared_ptr<CPScriptKeptObjects> keptObjects;
};

void ReportLimitOf(Sandbox* sandbox, ScriptLimit limit, const std::string& what);

// Reports once, making the text only then: a script refused in a loop
// costs no more than the test.
template <class Text> void ReportLimitOnce(Sandbox* sandbox, ScriptLimit limit, Text text)
{
    if (!(sandbox->limitsReported & (1u << static_cast<unsigned>(limit))))
        ReportLimitOf(sandbox, limit, text());
}

// Whether the memory of all scripts together can take bytes more for the
// script; a refusal is reported once.
bool AdmitAllScriptsMemory(Sandbox* sandbox, size_t bytes)
{
    if (ScriptTotalAdmits(ScriptTotal::Memory, sandbox->used, bytes))
        return true;
    ReportLimitOnce(sandbox, ScriptLimit::AllScriptsMemory, [] {
        return ScriptTotalText(ScriptTotal::Memory) + "; what it asks for more is refused (this is logged once)";
    });
    return false;
}

// Lua 5.1 frees with nsize 0 and never lets a shrink fail; a growth that
// would pass the cap, or the memory of all scripts together, returns null,
// which Lua turns into its "not enough memory" error in the script that
// asked.
void* CappedAllocate(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* sandbox = static_cast<Sandbox*>(ud);
    if (nsize == 0) {
        sandbox->blocks.Reallocate(ptr, osize, 0);
        sandbox->used -= osize;
        TakeFromScriptTotal(ScriptTotal::Memory, osize);
        return nullptr;
    }
    if (nsize > osize &&
        (sandbox->used - osize + nsize > sandbox->limit || !AdmitAllScriptsMemory(sandbox, nsize - osize)))
        return nullptr;
    void* grown = sandbox->blocks.Reallocate(ptr, osize, nsize);
    if (!grown)
        return nullptr;
    sandbox->used = sandbox->used - osize + nsize;
    if (nsize > osize)
        AddToScriptTotal(ScriptTotal::Memory, nsize - osize);
    else
        TakeFromScriptTotal(ScriptTotal::Memory, osize - nsize);
    sandbox->allocated = sandbox->allocated || nsize > osize;
    return grown;
}

Sandbox* SandboxOf(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == CappedAllocate ? static_cast<Sandbox*>(ud) : nullptr;
}

// Logs a refusal with the script's name, up to the limit; the one past it
// says that the rest go unlogged.
void LogRefusal(lua_State* L, const std::string& what)
{
    Sandbox* sandbox = SandboxOf(L);
    const std::string name = sandbox ? sandbox->scriptName : std::string();
    if (sandbox) {
        if (sandbox->refusalsLogged > kMaxLoggedRefusals)
            return;
        if (++sandbox->refusalsLogged > kMaxLoggedRefusals) {
            GetMessageLog()->Print(0, "Script '%s': further refusals are not logged\n", name.c_str());
            return;
        }
    }
    GetMessageLog()->Print(0, "Script '%s': %s\n", name.c_str(), what.c_str());
}

// The watchdog measures real time, whatever clock the game itself runs on.
int64_t Now()
{
    int64_t count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

void CountEveryInstruction(lua_State* L);

// Ends the resumption: from now on every instruction of the script's
// coroutine and of the coroutine that ran past the limit fails.
int Spend(lua_State* L, Sandbox* sandbox)
{
    if (!sandbox->spent) {
        sandbox->spent = true;
        CountEveryInstruction(L);
        if (sandbox->resumed && sandbox->resumed != L)
            CountEveryInstruction(sandbox->resumed);
    }
    return luaL_error(L, "%s", sandbox->spentReason);
}

void CheckLimits(lua_State* L, Sandbox* sandbox, bool readClock)
{
    if (sandbox->spent)
        Spend(L, sandbox);
    if (sandbox->executed > sandbox->budget) {
        std::snprintf(sandbox->spentReason, sizeof sandbox->spentReason,
                      "ran more than %llu instructions without yielding",
                      static_cast<unsigned long long>(sandbox->budget));
        Spend(L, sandbox);
    }
    // Only a resumption has a clock to run out.
    if (!readClock || !sandbox->resumed)
        return;
    if (Now() > sandbox->deadline) {
        const uint32_t pass = GetScriptTotalLimits().passMilliseconds;
        if (sandbox->passDeadline)
            std::snprintf(sandbox->spentReason, sizeof sandbox->spentReason,
                          pass % 1000 == 0 ? "ran past the %u s all scripts together may take in one pass"
                                           : "ran past the %u ms all scripts together may take in one pass",
                          pass % 1000 == 0 ? pass / 1000 : pass);
        else if (sandbox->wallClockLimit % 1000 == 0)
            std::snprintf(sandbox->spentReason, sizeof sandbox->spentReason,
                          "ran longer than %u s without yielding", sandbox->wallClockLimit / 1000);
        else
            std::snprintf(sandbox->spentReason, sizeof sandbox->spentReason,
                          "ran longer than %u ms without yielding", sandbox->wallClockLimit);
        Spend(L, sandbox);
    }
}

void CountHook(lua_State* L, lua_Debug*)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return;
    const int interval = lua_gethookcount(L);
    sandbox->executed += interval > 0 ? static_cast<uint64_t>(interval) : 1;
    CheckLimits(L, sandbox, true);
}

void CountEveryInstruction(lua_State* L) { lua_sethook(L, CountHook, LUA_MASKCOUNT, 1); }

int RefuseChunk(lua_State* L, const char* chunkName)
{
    // loadstring names a chunk after its text, which here is binary.
    if (chunkName[0] == LUA_SIGNATURE[0])
        chunkName = "=(loadstring)";
    LogRefusal(L, std::string("the precompiled chunk ") + chunkName + " was refused");
    lua_pushfstring(L, "%s: precompiled chunks are refused", chunkName);
    return LUA_ERRSYNTAX;
}

// Pushes the result of a load: the function, or nil and the message.
int PushLoadResult(lua_State* L, int status)
{
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// The source handed to lua_load a slice at a time. Once the current piece
// is used up, load's reader function (stack index 1) gives the next one,
// kept at index 3; a source given whole has no reader.
struct ChunkSource
{
    const char* data = nullptr;
    size_t left = 0;
    bool fromReader = false;
    bool started = false;
    // The first byte was the bytecode signature: nothing was handed on.
    bool precompiled = false;
};

// Each slice is charged and the clock read; the limit's error raised here
// comes back from lua_load as its failure, and the next instruction of the
// script fails too.
void ChargeSlice(lua_State* L, size_t bytes, uint64_t extra)
{
    ChargeScriptWork(L, bytes * kCompileCostPerByte + extra);
    if (Sandbox* sandbox = SandboxOf(L))
        CheckLimits(L, sandbox, true);
}

// The next piece from load's reader function, or false at its end.
bool NextReaderPiece(lua_State* L, ChunkSource* source)
{
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    source->data = lua_tolstring(L, 3, &source->left);
    ChargeSlice(L, 0, kReaderCallCost);
    return source->left > 0;
}

const char* ReadChunkSlice(lua_State* L, void* ud, size_t* size)
{
    auto* source = static_cast<ChunkSource*>(ud);
    *size = 0;
    if (source->left == 0 && !(source->fromReader && NextReaderPiece(L, source)))
        return nullptr;
    if (!source->started) {
        source->started = true;
        if (source->data[0] == LUA_SIGNATURE[0]) {
            // The compiler may ask again after the end: it stays the end.
            source->precompiled = true;
            source->left = 0;
            source->fromReader = false;
            return nullptr;
        }
    }
    const size_t slice = source->left < kCompileSlice ? source->left : kCompileSlice;
    ChargeSlice(L, slice, 0);
    const char* data = source->data;
    source->data += slice;
    source->left -= slice;
    *size = slice;
    return data;
}

int LoadChunk(lua_State* L, ChunkSource* source, const char* chunkName)
{
    const int status = lua_load(L, ReadChunkSlice, source, chunkName);
    if (status != 0 || !source->precompiled)
        return status;
    lua_pop(L, 1);
    return RefuseChunk(L, chunkName);
}

int SandboxLoadString(lua_State* L)
{
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* chunkName = luaL_optstring(L, 2, text);
    return PushLoadResult(L, LoadScriptChunk(L, text, size, chunkName));
}

// load(reader [, name]): the reader's pieces go to the compiler as they
// come, in slices; the first byte of the first one decides whether the
// chunk is precompiled.
int SandboxLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    ChunkSource source;
    source.fromReader = true;
    return PushLoadResult(L, LoadChunk(L, &source, chunkName));
}

// xpcall(f, handler): the handler runs once the error has unwound, as
// ordinary script code. Lua would run it at the point of the error, and for
// an error raised by the count hook that is with the hooks off: a handler
// that loops would never be stopped. (Without a debug library a handler
// cannot look at the stack it was called on, so nothing else changes.)
int SandboxXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_insert(L, 1); // handler, f
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        return lua_gettop(L);
    }
    // Lua calls no handler for a memory error either, and a handler that
    // fails gives what Lua's gives in the end.
    if (status != LUA_ERRMEM) {
        lua_pushvalue(L, 1);
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            lua_pop(L, 1);
            lua_pushliteral(L, "error in error handling");
        }
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// --- coroutines whose work is counted ---

void ChargeResume(lua_State* L)
{
    ChargeScriptWork(L, kCoroutineHookInterval);
}

// A new coroutine with the function at index 1, counted finely.
lua_State* NewCountedCoroutine(lua_State* L)
{
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_State* thread = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, thread, 1);
    if (SandboxOf(L))
        lua_sethook(thread, CountHook, LUA_MASKCOUNT, kCoroutineHookInterval);
    return thread;
}

int CoroutineCreate(lua_State* L)
{
    NewCountedCoroutine(L);
    return 1;
}

enum CoroutineStatus
{
    kRunning,
    kSuspended,
    kNormal,
    kDead,
};
const char* const kCoroutineStatusNames[] = {"running", "suspended", "normal", "dead"};

CoroutineStatus StatusOf(lua_State* L, lua_State* co)
{
    if (L == co)
        return kRunning;
    switch (lua_status(co)) {
    case LUA_YIELD:
        return kSuspended;
    case 0: {
        lua_Debug frame;
        if (lua_getstack(co, 0, &frame) > 0)
            return kNormal;
        return lua_gettop(co) == 0 ? kDead : kSuspended;
    }
    default:
        return kDead;
    }
}

// Resumes co with the narg values on top of L, as the library's resume does:
// the values it yielded or returned are moved to L and counted, or an error
// message is left on L and -1 returned. The watchdog follows the resumption
// into co and back; nothing can raise between the two.
int ResumeCoroutine(lua_State* L, lua_State* co, int narg)
{
    const CoroutineStatus status = StatusOf(L, co);
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    if (status != kSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kCoroutineStatusNames[status]);
        return -1;
    }
    lua_xmove(L, co, narg);
    lua_setlevel(L, co);
    Sandbox* sandbox = SandboxOf(L);
    lua_State* resumer = sandbox ? sandbox->watch.Switch(co) : nullptr;
    const int result = lua_resume(co, narg);
    if (resumer)
        sandbox->watch.Switch(resumer);
    if (result != 0 && result != LUA_YIELD) {
        lua_xmove(co, L, 1);
        return -1;
    }
    const int count = lua_gettop(co);
    if (!lua_checkstack(L, count + 1))
        luaL_error(L, "too many results to resume");
    lua_xmove(co, L, count);
    return count;
}

// coroutine.resume, after the charge.
int CoroutineResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    ChargeResume(L);
    const int count = ResumeCoroutine(L, co, lua_gettop(L) - 1);
    if (count < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(count + 1));
    return count + 1;
}

// The function coroutine.wrap returns: upvalue 1 is the coroutine. An error
// goes on with the caller's position, as Lua's own wrap does it.
int WrappedCoroutine(lua_State* L)
{
    ChargeResume(L);
    const int count = ResumeCoroutine(L, lua_tothread(L, lua_upvalueindex(1)), lua_gettop(L));
    if (count >= 0)
        return count;
    if (lua_isstring(L, -1)) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int CoroutineWrap(lua_State* L)
{
    NewCountedCoroutine(L);
    lua_pushcclosure(L, WrappedCoroutine, 1);
    return 1;
}

void InstallCountedCoroutines(lua_State* L)
{
    lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
    if (!lua_istable(L, -1))
        luaL_error(L, "no coroutine library");
    lua_pushcfunction(L, CoroutineCreate);
    lua_setfield(L, -2, "create");
    lua_pushcfunction(L, CoroutineResume);
    lua_setfield(L, -2, "resume");
    lua_pushcfunction(L, CoroutineWrap);
    lua_setfield(L, -2, "wrap");
    lua_pop(L, 1);
}

// Run once per state through Lua, so the io library's own functions set the
// default input the way a script's io.input would. newproxy is the only way
// a script could give an object a finalizer, and finalizers run with the
// hooks off: outside every budget, even at shut-down.
const char* const kRestrictions = R"lua(
local io, os = io, os
io.input("/dev/null")
io.stdin = io.input()
os.execute, os.exit, os.getenv, os.tmpname, os.setlocale = nil, nil, nil, nil, nil
io.popen, io.tmpfile = nil, nil
newproxy = nil
)lua";

} // namespace

lua_State* NewSandboxedState(const std::string& scriptName)
{
    auto* sandbox = new Sandbox;
    sandbox->scriptName = scriptName;
    sandbox->limit = g_memoryLimit;
    sandbox->budget = g_instructionBudget;
    sandbox->openFileLimit = g_openFileLimit;
    sandbox->writeLimit = g_writeLimit;
    sandbox->fileCreationLimit = g_fileCreationLimit;
    lua_State* L = lua_newstate(CappedAllocate, sandbox);
    if (!L) {
        TakeFromScriptTotal(ScriptTotal::Memory, sandbox->used);
        delete sandbox;
        return nullptr;
    }
    sandbox->keptObjects = std::make_shared<CPScriptKeptObjects>(L);
    return L;
}

void CloseSandboxedState(lua_State* L)
{
    if (!L)
        return;
    Sandbox* sandbox = SandboxOf(L);
    // No resumption runs now; the watchdog is told so before the threads go.
    if (sandbox)
        sandbox->watch.Disarm();
    // What the script made may outlive it; what it gives back later no
    // longer reaches the state.
    if (sandbox)
        sandbox->keptObjects->Detach();
    lua_close(L);
    // What the host still held for it (nothing, when every hold was given
    // back) leaves the scripts' total with it.
    if (sandbox)
        TakeFromScriptTotal(ScriptTotal::Memory, sandbox->used);
    delete sandbox;
}

void RestrictScriptLibraries(lua_State* L)
{
    if (luaL_loadbuffer(L, kRestrictions, std::char_traits<char>::length(kRestrictions), "=sandbox") != 0)
        lua_error(L);
    lua_call(L, 0, 0);
    lua_pushcfunction(L, SandboxLoadString);
    lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(L, SandboxLoad);
    lua_setfield(L, LUA_GLOBALSINDEX, "load");
    lua_pushcfunction(L, SandboxXpcall);
    lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");
    InstallCountedCoroutines(L);
    InstallScriptStringFunctions(L);
    InstallScriptTableFunctions(L);
    InstallScriptBaseFunctions(L);
    InstallScriptFileFunctions(L);
    // A script that reached the file handles' metatable could give them a
    // finalizer of its own, or take the uncounted write back.
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (!lua_istable(L, -1))
        luaL_error(L, "no file handles");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
}

int LoadScriptChunk(lua_State* L, const char* data, size_t size, const char* chunkName)
{
    ChunkSource source;
    source.data = data;
    source.left = size;
    return LoadChunk(L, &source, chunkName);
}

std::string LoggedScriptText(std::string_view text)
{
    std::string shown(text.substr(0, kLoggedTextLength));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    if (text.size() > kLoggedTextLength)
        shown += "...";
    return shown;
}

bool CheckScriptPath(lua_State* L, const char* path)
{
    const std::string shown = LoggedScriptText(path ? path : "");
    if (const char* fault = path ? GamePathBoundFault(path) : nullptr) {
        LogRefusal(L, "\"" + shown + "\" is " + fault + "; refused");
        return false;
    }
    if (path && IsInsideGameFolder(path)) {
        if (ResolveGamePath(path, nullptr) != GamePathStatus::LeadsOutside)
            return true;
        LogRefusal(L, "\"" + shown + "\" leads outside the game folder; refused");
        return false;
    }
    LogRefusal(L, "\"" + shown + "\" is outside the game folder; refused");
    return false;
}

void StepScriptCollector(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return;
    if (sandbox->allocated) {
        sandbox->allocated = false;
        sandbox->cyclesToFinish = 2;
    }
    if (sandbox->cyclesToFinish > 0 && lua_gc(L, LUA_GCSTEP, 0) == 1)
        --sandbox->cyclesToFinish;
}

namespace
{
// Whether the script was put off in the pass before this one.
bool IsOwedThePass(const Sandbox* sandbox, uint64_t pass)
{
    return sandbox->putOffPass != 0 && sandbox->putOffPass + 1 == pass;
}
} // namespace

bool ScriptMayResume(lua_State* thread)
{
    Sandbox* sandbox = SandboxOf(thread);
    const uint64_t pass = sandbox ? CurrentScriptPass() : 0;
    if (pass == 0)
        return true;
    const bool owed = IsOwedThePass(sandbox, pass);
    if (owed)
        NoteOwedScriptTurn();
    if (ScriptPassTimeLeft(owed) >= ScriptPassLeastShare())
        return true;
    sandbox->putOffPass = pass;
    NoteScriptPutOff();
    char what[160];
    std::snprintf(what, sizeof what,
                  "waits for the next pass: the scripts together have run %.1f s of the %g s one pass may take "
                  "(this is logged once)",
                  double(GetScriptPassTimeUsed()) / 1e9, GetScriptTotalLimits().passMilliseconds / 1000.0);
    ReportScriptLimit(thread, ScriptLimit::PassTime, what);
    return false;
}

int ResumeScript(lua_State* thread)
{
    Sandbox* sandbox = SandboxOf(thread);
    if (!sandbox)
        return lua_resume(thread, 0);
    sandbox->resumed = thread;
    sandbox->executed = 0;
    sandbox->nextClockCheck = kClockCheckInterval;
    sandbox->spent = false;
    sandbox->wallClockLimit = g_wallClockLimit;
    const uint64_t pass = CurrentScriptPass();
    int64_t allowed = int64_t(sandbox->wallClockLimit) * 1000000;
    sandbox->passDeadline = false;
    // No resumption runs past what the pass has left, so a pass never takes
    // longer than its time. Within the pass's least share of its own limit,
    // the script's own limit is what it is told it ran past: a script that
    // has the pass nearly to itself ends as it would alone.
    if (pass != 0) {
        const int64_t left = ScriptPassTimeLeft(IsOwedThePass(sandbox, pass));
        sandbox->passDeadline = left + ScriptPassLeastShare() < allowed;
        allowed = std::min(allowed, left);
    }
    sandbox->resumedAt = Now();
    sandbox->deadline = sandbox->resumedAt + allowed;
    lua_sethook(thread, CountHook, LUA_MASKCOUNT, kHookInterval);
    sandbox->watch.Arm(thread, sandbox->deadline);
    const int status = lua_resume(thread, 0);
    sandbox->watch.Disarm();
    if (pass != 0)
        AddScriptPassTime(Now() - sandbox->resumedAt);
    return status;
}

void ChargeScriptWork(lua_State* L, uint64_t units)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return;
    sandbox->executed += units;
    const bool readClock = sandbox->executed >= sandbox->nextClockCheck;
    if (readClock)
        sandbox->nextClockCheck = sandbox->executed + kClockCheckInterval;
    CheckLimits(L, sandbox, readClock);
}

void ChargeScriptCollection(lua_State* L)
{
    if (Sandbox* sandbox = SandboxOf(L))
        ChargeScriptWork(L, sandbox->used / kCollectedBytesPerUnit + 1);
}

void CollectScriptGarbage(lua_State* L)
{
    ChargeScriptCollection(L);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

size_t GetScriptMemoryLeft(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return SIZE_MAX;
    return sandbox->used < sandbox->limit ? sandbox->limit - sandbox->used : 0;
}

bool HoldScriptMemory(lua_State* L, size_t bytes)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return true;
    if (bytes > GetScriptMemoryLeft(L) || !AdmitAllScriptsMemory(sandbox, bytes))
        return false;
    sandbox->used += bytes;
    AddToScriptTotal(ScriptTotal::Memory, bytes);
    return true;
}

void ReleaseScriptMemory(lua_State* L, size_t bytes)
{
    if (Sandbox* sandbox = SandboxOf(L)) {
        sandbox->used -= bytes;
        TakeFromScriptTotal(ScriptTotal::Memory, bytes);
    }
}

std::string ScriptNameOfState(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    return sandbox ? sandbox->scriptName : std::string();
}

namespace
{
void ReportLimitOf(Sandbox* sandbox, ScriptLimit limit, const std::string& what)
{
    const unsigned bit = 1u << static_cast<unsigned>(limit);
    if (sandbox) {
        if (sandbox->limitsReported & bit)
            return;
        sandbox->limitsReported |= bit;
    }
    GetMessageLog()->Print(0, "Script '%s': %s\n", sandbox ? sandbox->scriptName.c_str() : "", what.c_str());
}
} // namespace

void ReportScriptLimit(lua_State* L, ScriptLimit limit, const std::string& what)
{
    ReportLimitOf(SandboxOf(L), limit, what);
}

bool AcquireScriptFile(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return true;
    if (sandbox->openFiles >= sandbox->openFileLimit) {
        ReportScriptLimit(L, ScriptLimit::OpenFiles,
                          "has " + std::to_string(sandbox->openFileLimit) +
                              " files open; no more are opened (this is logged once)");
        return false;
    }
    ++sandbox->openFiles;
    return true;
}

void ReleaseScriptFile(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    if (sandbox && sandbox->openFiles > 0)
        --sandbox->openFiles;
}

bool ChargeScriptWrite(lua_State* L, uint64_t bytes)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return true;
    if (bytes > sandbox->writeLimit - sandbox->written) {
        ReportLimitOnce(sandbox, ScriptLimit::Writes, [sandbox] {
            return "has written " + std::to_string(sandbox->written) + " bytes of its " +
                   std::to_string(sandbox->writeLimit) + "; further writes are refused (this is logged once)";
        });
        return false;
    }
    if (!ScriptTotalAdmits(ScriptTotal::Writes, sandbox->written, bytes)) {
        ReportLimitOnce(sandbox, ScriptLimit::AllScriptsWrites, [] {
            return ScriptTotalText(ScriptTotal::Writes) + "; further writes are refused (this is logged once)";
        });
        return false;
    }
    sandbox->written += bytes;
    AddToScriptTotal(ScriptTotal::Writes, bytes);
    return true;
}

bool ChargeScriptFileCreation(lua_State* L, const char* function)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return true;
    if (sandbox->filesCreated >= sandbox->fileCreationLimit) {
        ReportLimitOnce(sandbox, ScriptLimit::FilesCreated, [sandbox, function] {
            return std::string(function) + ": has created " + std::to_string(sandbox->filesCreated) +
                   " files, the most a script may; no more are created (this is logged once)";
        });
        return false;
    }
    if (!ScriptTotalAdmits(ScriptTotal::Files, sandbox->filesCreated, 1)) {
        ReportLimitOnce(sandbox, ScriptLimit::AllScriptsFiles, [function] {
            return std::string(function) + ": " + ScriptTotalText(ScriptTotal::Files) +
                   "; no more are created (this is logged once)";
        });
        return false;
    }
    ++sandbox->filesCreated;
    AddToScriptTotal(ScriptTotal::Files, 1);
    return true;
}

void CreditScriptFileRemoval(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return;
    // Only a file of the script's own count is given back: removing files
    // that were there before must not make room for any script.
    if (sandbox->filesCreated > 0) {
        --sandbox->filesCreated;
        TakeFromScriptTotal(ScriptTotal::Files, 1);
    }
}

bool AllowScriptLaunch(lua_State* L, const char* function)
{
    Sandbox* sandbox = SandboxOf(L);
    if (!sandbox)
        return true;
    const uint32_t now = GetTimerMilliseconds();
    if (sandbox->launched && now - sandbox->lastLaunch < kScriptLaunchInterval) {
        ReportScriptLimit(L, ScriptLimit::Launches,
                          std::string(function) + ": a script opens at most one link a second; the rest are dropped"
                                                  " (this is logged once)");
        return false;
    }
    sandbox->launched = true;
    sandbox->lastLaunch = now;
    return true;
}

CPScriptKeptObjects* GetScriptKeptObjects(lua_State* L)
{
    Sandbox* sandbox = SandboxOf(L);
    return sandbox ? sandbox->keptObjects.get() : nullptr;
}

const void* ScriptIdentity(lua_State* L) { return SandboxOf(L); }

size_t SetScriptMemoryLimit(size_t bytes) { return std::exchange(g_memoryLimit, bytes); }
uint64_t SetScriptInstructionBudget(uint64_t instructions) { return std::exchange(g_instructionBudget, instructions); }
uint32_t SetScriptWallClockLimit(uint32_t milliseconds) { return std::exchange(g_wallClockLimit, milliseconds); }
int SetScriptOpenFileLimit(int files) { return std::exchange(g_openFileLimit, files); }
uint64_t SetScriptWriteLimit(uint64_t bytes) { return std::exchange(g_writeLimit, bytes); }
uint32_t SetScriptFileCreationLimit(uint32_t files) { return std::exchange(g_fileCreationLimit, files); }
size_t GetScriptMemoryLimit() { return g_memoryLimit; }
