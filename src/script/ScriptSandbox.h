#pragma once
// What keeps a script, which is data a player may download, inside its own
// state: a memory cap per state; an instruction budget and a wall-clock
// limit per resumption, covering the coroutines it runs and the work of the
// library functions it calls; no shell or process functions; no precompiled
// chunks; no script code outside the budget (no finalizers, error handlers
// run after the error); file names only inside the game folder; and caps on
// what a script takes from the host (open files, bytes written, programs
// started). Each breach ends or refuses only the script that made it, with
// a log line naming the script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <lua5.1/lua.hpp>

// A fresh state whose every allocation counts against the memory cap. The
// name is the script's, for the log. Null when even that fails.
lua_State* NewSandboxedState(const std::string& scriptName);
// Closes a state made by NewSandboxedState and frees its bookkeeping. No
// script code runs on the way: a state holds no finalizer of the script's.
void CloseSandboxedState(lua_State* L);

// After the standard libraries are opened, before the prelude: takes away
// os.execute, os.exit, os.getenv, os.tmpname, os.setlocale, io.popen,
// io.tmpfile and newproxy; gives loadstring and load that refuse
// precompiled chunks, xpcall that runs its handler after the error, the
// bounded string, table and base functions (ScriptStrings.h,
// ScriptTableFunctions.h, ScriptBaseFunctions.h), coroutines whose work is
// counted, the file functions of the game folder (ScriptFiles.h); locks the
// file handles' metatable; and points the default input at an empty stream
// (reading the game's standard input would stop the game). Raises a Lua
// error on failure: call it protected.
void RestrictScriptLibraries(lua_State* L);

// luaL_loadbuffer for script text: a chunk that starts with the bytecode
// signature is refused (LUA_ERRSYNTAX with a message naming the chunk) and
// logged with the script's name. The compiler runs no instruction, so its
// source is charged to the budget as it reads it, and the clock read, a
// slice at a time: a limit reached fails the load (LUA_ERRRUN with the
// limit's message).
int LoadScriptChunk(lua_State* L, const char* data, size_t size, const char* chunkName);

// A script's text as a log line shows it: control characters as "?", cut
// after kLoggedTextLength characters (a script may hand over any length).
constexpr size_t kLoggedTextLength = 200;
std::string LoggedScriptText(std::string_view text);

// True when a script may use the game path: within the bounds of game paths
// (kMaxGamePathLength, kMaxGamePathComponents), not absolute, no drive
// letter, no ".." component, and not leading out of the game folder through
// a link. Otherwise logs a line naming the script, the path and why, pushes
// nothing and returns false.
bool CheckScriptPath(lua_State* L, const char* path);

// lua_resume(thread, 0) under the instruction budget and the wall clock
// (the limits set now). A resumption that runs past either without yielding
// fails with an error, and from then on every instruction it tries fails
// too, so a pcall cannot swallow it. The clock is read with the count and
// besides watched from another thread (ScriptWatchdog.h), so a resumption
// is stopped soon after its time even inside slow instructions. Inside a
// pass over all scripts (ScriptTotals.h) the clock stops it too once the
// pass has run its time: it ends with "ran past the 10 s all scripts
// together may take in one pass".
int ResumeScript(lua_State* thread);
// Asked before a resumption inside a pass over all scripts: false when less
// than the least share of the pass is left for the script, which then waits
// for the next pass (reported once); it keeps its place and loses nothing.
// A script put off once is owed the next pass's time before the others.
bool ScriptMayResume(lua_State* thread);
// One step of the collector, from a script's allocation until two cycles
// have finished after it, so its garbage goes back to its block pool within
// some frames rather than once its heap has doubled. Called from inside a
// resumption, where a finalizer's error is the script's.
void StepScriptCollector(lua_State* L);

// Counts work done outside the virtual machine (a pattern's steps, a
// string's bytes) against the budget and checks the wall clock; raises the
// resumption's error when either is spent. Nothing for other states.
void ChargeScriptWork(lua_State* L, uint64_t units);
// A whole collection walks the heap: charged by the memory in use, before it
// runs. CollectScriptGarbage charges and collects.
void ChargeScriptCollection(lua_State* L);
void CollectScriptGarbage(lua_State* L);
// What the memory cap still allows (SIZE_MAX for a state made otherwise).
size_t GetScriptMemoryLeft(lua_State* L);
// Counts bytes the host holds for the script (a file read for it to
// compile) against its memory cap, as if the script had allocated them,
// until they are given back. False, and nothing counted, when they do not
// fit what is left, or the memory of all scripts together (ScriptTotals.h).
// The heap of every state counts toward that too: an allocation past it is
// the script's "not enough memory" error, with a line naming the script.
bool HoldScriptMemory(lua_State* L, size_t bytes);
void ReleaseScriptMemory(lua_State* L, size_t bytes);

// The name given to NewSandboxedState for this state (or any of its
// threads); "" for a state made otherwise.
std::string ScriptNameOfState(lua_State* L);

// What a script takes from the host. Reaching a cap refuses the one call
// and is logged once per script and cap, naming the script.
enum class ScriptLimit
{
    OpenFiles,
    Writes,
    Launches,
    FilesCreated,
    // The bounds of all scripts together (ScriptTotals.h), reached by this one.
    AllScriptsMemory,
    AllScriptsWrites,
    AllScriptsFiles,
    PassTime,
    // The game data's bonus list is full; a name too long for a save.
    Bonuses,
    SavedNames,
    // What the host keeps because a script asked (ScriptKeptObjects.h);
    // Commands is the bound of the script's own command queue.
    Commands,
    Interfaces,
    Models,
    Shots,
    // The memory the host holds for what the script made (ScriptKeptObjects.h).
    HeldMemory,
};
void ReportScriptLimit(lua_State* L, ScriptLimit limit, const std::string& what);
// Takes one of the script's open-file handles: false (reported) at the cap.
bool AcquireScriptFile(lua_State* L);
void ReleaseScriptFile(lua_State* L);
// Counts bytes the script writes: false (reported) when they would pass the
// cap, or the bytes all scripts together may write; the bytes are then not
// written.
bool ChargeScriptWrite(lua_State* L, uint64_t bytes);
// Counts a file the script is about to create (one that does not exist):
// false (reported, naming the function) at the script's bound on files
// created or at the bound of all scripts together; nothing is counted then.
// A file the script removes (or replaces by a rename) gives one back, so
// writing a file beside the old one and renaming it over costs nothing in
// the end. A lookup that misses lists the folder: 20,000 files made one take
// 17 ms instead of 0.04 ms.
bool ChargeScriptFileCreation(lua_State* L, const char* function);
void CreditScriptFileRemoval(lua_State* L);
// Whether the script may start a program now (a browser for a link): at
// most one in kScriptLaunchInterval of the game's wall time; a refusal is
// reported, naming what asked.
bool AllowScriptLaunch(lua_State* L, const char* function);
constexpr uint32_t kScriptLaunchInterval = 1000; // milliseconds

// The objects a script made that the host keeps (ScriptKeptObjects.h);
// null for a state made otherwise.
class CPScriptKeptObjects;
CPScriptKeptObjects* GetScriptKeptObjects(lua_State* L);
// Who asked, for keepers that count per script (the shot manager): the same
// for every thread of a script, null for a state made otherwise.
const void* ScriptIdentity(lua_State* L);

// The limits new states get (the wall clock: each resumption when it starts);
// tests lower them.
constexpr size_t kDefaultScriptMemoryLimit = size_t(64) << 20;
constexpr uint64_t kDefaultScriptInstructionBudget = 100'000'000;
constexpr uint32_t kDefaultScriptWallClockLimit = 10'000; // milliseconds per resumption
constexpr int kDefaultScriptOpenFileLimit = 64;
constexpr uint64_t kDefaultScriptWriteLimit = uint64_t(64) << 20; // bytes over a state's life
// The game's own scripts make a dozen (six slots, the careers beside them,
// the score table).
constexpr uint32_t kDefaultScriptFileCreationLimit = 256; // over a state's life, less those removed
size_t SetScriptMemoryLimit(size_t bytes);                  // each returns the previous value
uint64_t SetScriptInstructionBudget(uint64_t instructions);
uint32_t SetScriptWallClockLimit(uint32_t milliseconds);
int SetScriptOpenFileLimit(int files);
uint64_t SetScriptWriteLimit(uint64_t bytes);
uint32_t SetScriptFileCreationLimit(uint32_t files);
size_t GetScriptMemoryLimit();
