#include "script/ScriptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/FileIO.h"
#include "platform/system/PathResolver.h"
#include "script/ScriptLibrary.h"
#include "script/ScriptSandbox.h"

// A native here may raise a Lua error (a longjmp) wherever it calls into
// Lua, so the C++ objects it makes live only between such calls.
namespace
{
// Registry keys: the environment every handle a script opened carries (its
// __close counts the handle back), and whether the collector has already
// been asked to free forgotten handles since the last open.
char kCountedFilesKey;
char kCollectedKey;

// What reading and writing cost the instruction budget: a call, and its
// bytes. Writes to the game's standard streams cost as print does: they may
// go to a terminal.
constexpr uint64_t kCallCost = 16;
constexpr uint64_t kReadBytesPerUnit = 1;
constexpr uint64_t kWriteBytesPerUnit = 8;
constexpr uint64_t kStreamCostPerByte = 16;

// nil, "<path>: <reason>" and the error number, as the io library fails.
int PushFailure(lua_State* L, const char* path, const char* reason, int error)
{
    lua_pushnil(L);
    if (path)
        lua_pushfstring(L, "%s: %s", path, reason);
    else
        lua_pushstring(L, reason);
    lua_pushinteger(L, error);
    return 3;
}

// Copies a reason made by C++ code out of its string, so no string is alive
// when Lua is called next.
template <size_t N> void CopyReason(const std::string& reason, char (&out)[N])
{
    std::snprintf(out, N, "%s", reason.c_str());
}

void PushCountedFilesEnvironment(lua_State* L)
{
    lua_pushlightuserdata(L, &kCountedFilesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

bool IsCountedFile(lua_State* L, int index)
{
    lua_getfenv(L, index);
    PushCountedFilesEnvironment(L);
    const bool counted = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return counted;
}

// The io library closes a handle through the __close of its environment,
// called directly (not through Lua) with the handle at index 1; also when
// the handle is collected or the state closes.
int CloseCountedFile(lua_State* L)
{
    FILE** slot = static_cast<FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    const bool closed = std::fclose(*slot) == 0;
    const int error = errno;
    *slot = nullptr;
    ReleaseScriptFile(L);
    if (closed) {
        lua_pushboolean(L, 1);
        return 1;
    }
    return PushFailure(L, nullptr, std::strerror(error), error);
}

// open(2) flags and the stdio mode for one of C's modes: "r", "w", "a",
// each alone or with "+", and a "b" after the letter or at the end ("rb",
// "r+b", "rb+"). Anything else is refused before any file is touched: an
// unknown letter ("wx") must not be read as "w" and empty the file.
bool FlagsOfMode(const char* mode, int* flags, const char** streamMode)
{
    const char kind = mode[0];
    if (kind != 'r' && kind != 'w' && kind != 'a')
        return false;
    const char* rest = mode + 1;
    const bool update = std::strcmp(rest, "+") == 0 || std::strcmp(rest, "+b") == 0 || std::strcmp(rest, "b+") == 0;
    if (!update && rest[0] != '\0' && std::strcmp(rest, "b") != 0)
        return false;
    switch (kind) {
    case 'r':
        *flags = update ? O_RDWR : O_RDONLY;
        *streamMode = update ? "r+" : "r";
        return true;
    case 'w':
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        *streamMode = update ? "w+" : "w";
        return true;
    default:
        *flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        *streamMode = update ? "a+" : "a";
        return true;
    }
}

// Frees handles the script has forgotten, once between two opens: a loop
// that keeps every handle cannot make each refusal collect.
bool CollectForgottenFiles(lua_State* L)
{
    lua_pushlightuserdata(L, &kCollectedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool collected = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    if (collected)
        return false;
    lua_pushlightuserdata(L, &kCollectedKey);
    lua_pushboolean(L, 1);
    lua_rawset(L, LUA_REGISTRYINDEX);
    CollectScriptGarbage(L);
    return true;
}

void ForgetCollection(lua_State* L)
{
    lua_pushlightuserdata(L, &kCollectedKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Opens a game file for the script: 1 with the handle pushed, or 0 with
// the message pushed and *error set.
int PushOpenedFile(lua_State* L, const char* path, const char* mode, int* error)
{
    int flags = 0;
    const char* streamMode = nullptr;
    if (!FlagsOfMode(mode, &flags, &streamMode)) {
        *error = EINVAL;
        lua_pushfstring(L, "%s: invalid mode '%s' (r, w, a, r+, w+ or a+, with or without b)", path, mode);
        return 0;
    }
    if (!CheckScriptPath(L, path)) {
        *error = EACCES;
        lua_pushfstring(L, "%s: outside the game folder", path);
        return 0;
    }
    // The handle exists before the file is opened, so a memory error cannot
    // leave an open descriptor behind.
    FILE** slot = static_cast<FILE**>(lua_newuserdata(L, sizeof(FILE*)));
    *slot = nullptr;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_setmetatable(L, -2);
    PushCountedFilesEnvironment(L);
    lua_setfenv(L, -2);
    if (!AcquireScriptFile(L) && !(CollectForgottenFiles(L) && AcquireScriptFile(L))) {
        lua_pop(L, 1);
        *error = EMFILE;
        lua_pushfstring(L, "%s: too many open files", path);
        return 0;
    }
    ForgetCollection(L);
    // A file that does not exist yet counts against the files the script
    // may create; nothing below can raise before the open.
    const bool creates = (flags & O_CREAT) && ResolveGamePath(path, nullptr) == GamePathStatus::Missing;
    if (creates && !ChargeScriptFileCreation(L, "io.open")) {
        ReleaseScriptFile(L);
        lua_pop(L, 1);
        *error = EDQUOT;
        lua_pushfstring(L, "%s: the script may create no more files", path);
        return 0;
    }
    char reason[512] = "";
    int fd = -1;
    {
        std::string why;
        fd = OpenGameFile(ResolvePath(path), flags, &why);
        *error = errno;
        CopyReason(why, reason);
    }
    FILE* stream = fd >= 0 ? ::fdopen(fd, streamMode) : nullptr;
    if (!stream) {
        if (fd >= 0) {
            *error = errno;
            reason[0] = '\0';
        }
        if (fd >= 0)
            ::close(fd);
        if (creates && fd < 0)
            CreditScriptFileRemoval(L);
        ReleaseScriptFile(L);
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: %s", path, reason[0] ? reason : std::strerror(*error));
        return 0;
    }
    *slot = stream;
    return 1;
}

int ScriptOpen(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    int error = 0;
    if (PushOpenedFile(L, path, mode, &error))
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    lua_pushinteger(L, error);
    return 3;
}

// Opens the file named at index 1 or raises, as io.lines and io.input do.
void PushOpenedFileOrRaise(lua_State* L, const char* mode)
{
    const char* path = luaL_checkstring(L, 1);
    int error = 0;
    if (!PushOpenedFile(L, path, mode, &error))
        luaL_argerror(L, 1, lua_tostring(L, -1));
}

// The iterator of io.lines and file:lines: upvalue 1 is the file, 2
// whether it is closed at the end (a file io.lines opened by name). The
// lines are read through the file's read, so they are charged as reads.
int ReadLineIterator(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_getfield(L, 1, "read");
    lua_pushvalue(L, 1);
    lua_pushliteral(L, "*l");
    lua_call(L, 2, 1);
    if (!lua_isnil(L, -1) || !lua_toboolean(L, lua_upvalueindex(2)))
        return 1;
    lua_getfield(L, 1, "close");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 0);
    return 0;
}

// Pushes the iterator over the file on top of the stack (which it takes).
void PushLineIterator(lua_State* L, bool closeAtEnd)
{
    lua_pushboolean(L, closeAtEnd);
    lua_pushcclosure(L, ReadLineIterator, 2);
}

// io.lines: upvalue 1 is the library's io.input, for the default input.
int ScriptLines(lua_State* L)
{
    if (lua_isnoneornil(L, 1)) {
        lua_settop(L, 0);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_call(L, 0, 1);
        PushLineIterator(L, false);
        return 1;
    }
    PushOpenedFileOrRaise(L, "r");
    PushLineIterator(L, true);
    return 1;
}

// file:lines. A closed file fails here, as in Lua.
int FileLines(lua_State* L)
{
    FILE** slot = static_cast<FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (!*slot)
        return luaL_error(L, "attempt to use a closed file");
    lua_settop(L, 1);
    PushLineIterator(L, false);
    return 1;
}

// io.input and io.output: a name is opened here, then handed to the
// library's own function (upvalue 1) as a handle.
int SetDefaultFile(lua_State* L, const char* mode)
{
    if (!lua_isnoneornil(L, 1) && lua_tostring(L, 1)) {
        PushOpenedFileOrRaise(L, mode);
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

int ScriptInput(lua_State* L) { return SetDefaultFile(L, "r"); }
int ScriptOutput(lua_State* L) { return SetDefaultFile(L, "w"); }

// The bytes file:write will write for its arguments from index 2 on (0 for
// arguments it will refuse itself).
uint64_t BytesToWrite(lua_State* L)
{
    uint64_t total = 0;
    for (int i = 2; i <= lua_gettop(L); ++i) {
        if (lua_type(L, i) == LUA_TNUMBER) {
            char text[64];
            total += static_cast<uint64_t>(std::snprintf(text, sizeof text, LUA_NUMBER_FMT, lua_tonumber(L, i)));
        } else if (lua_type(L, i) == LUA_TSTRING) {
            total += lua_objlen(L, i);
        }
    }
    return total;
}

// The library's own argument errors, raised here where the call's name is
// known.
void CheckWritable(lua_State* L, int from)
{
    for (int i = from; i <= lua_gettop(L); ++i) {
        if (lua_type(L, i) != LUA_TNUMBER && lua_type(L, i) != LUA_TSTRING)
            luaL_checklstring(L, i, nullptr);
    }
}

// file:write: upvalue 1 is the library's own. What goes into a file the
// script opened counts against its write cap; the standard streams do not.
// Every write costs the instruction budget its bytes.
int CountedWrite(lua_State* L)
{
    luaL_checkudata(L, 1, LUA_FILEHANDLE);
    CheckWritable(L, 2);
    const uint64_t bytes = BytesToWrite(L);
    const bool counted = IsCountedFile(L, 1);
    ChargeScriptWork(L, kCallCost + (counted ? bytes / kWriteBytesPerUnit : bytes * kStreamCostPerByte));
    if (counted && !ChargeScriptWrite(L, bytes))
        return PushFailure(L, nullptr, "the script's write limit is reached", EFBIG);
    return CallLibraryFunction(L);
}

// io.write and io.read: the counted method (upvalue 2) on the default file
// (upvalue 1 is the library's io.output or io.input).
int CallOnDefaultFile(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    lua_insert(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int ScriptWrite(lua_State* L)
{
    CheckWritable(L, 1);
    return CallOnDefaultFile(L);
}

// The library's own argument errors for read's formats from index from on,
// raised here where the call's name is known; a negative count (which 5.1
// reads as "everything") is refused.
void CheckReadFormats(lua_State* L, int from)
{
    for (int i = from; i <= lua_gettop(L); ++i) {
        if (lua_type(L, i) == LUA_TNUMBER) {
            luaL_argcheck(L, CheckScriptInteger(L, i) >= 0, i, "number out of range");
            continue;
        }
        const char* format = lua_tostring(L, i);
        luaL_argcheck(L, format && format[0] == '*', i, "invalid option");
        if (format[1] != 'n' && format[1] != 'l' && format[1] != 'a')
            luaL_argerror(L, i, "invalid format");
    }
}

// file:read: upvalue 1 is the library's own. What it read costs the budget
// once it is read (the memory cap bounds one call).
int CountedRead(lua_State* L)
{
    luaL_checkudata(L, 1, LUA_FILEHANDLE);
    CheckReadFormats(L, 2);
    ChargeScriptWork(L, kCallCost);
    const int results = CallLibraryFunction(L);
    uint64_t bytes = 0;
    for (int i = 1; i <= results; ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += lua_objlen(L, i);
    ChargeScriptWork(L, bytes / kReadBytesPerUnit);
    return results;
}

int ScriptRead(lua_State* L)
{
    CheckReadFormats(L, 1);
    return CallOnDefaultFile(L);
}

// Whether the stream, open for writing (not only appending), is a regular
// file, and its size in bytes (its buffer written out first).
bool WritableFileSize(FILE* stream, int64_t* size)
{
    const int flags = ::fcntl(::fileno(stream), F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY || (flags & O_APPEND))
        return false;
    struct stat st;
    if (std::fflush(stream) != 0 || ::fstat(::fileno(stream), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *size = st.st_size;
    return true;
}

// file:seek: upvalue 1 is the library's own. A file open for writing may
// not be sought past its end: one byte written there would make it as large
// as the position (a sparse file of a terabyte for one byte counted).
int CountedSeek(lua_State* L)
{
    static const char* const origins[] = {"set", "cur", "end", nullptr};
    FILE** slot = static_cast<FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    const int origin = luaL_checkoption(L, 2, "cur", origins);
    const lua_Integer offset = OptScriptInteger(L, 3, 0);
    int64_t size = 0;
    if (*slot && WritableFileSize(*slot, &size)) {
        const int64_t from = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(std::ftell(*slot)) : size;
        int64_t target = 0;
        if (from < 0 || __builtin_add_overflow(from, static_cast<int64_t>(offset), &target) || target > size)
            return PushFailure(L, nullptr, "cannot seek past the end of a file open for writing", EINVAL);
    }
    return CallLibraryFunction(L);
}

// true, or nil, "<path>: <reason>" and the error number, for what the file
// function (given a place for its reason) did. The reason is copied out
// before Lua is called again.
template <class FileFunction> int PushOutcome(lua_State* L, const char* path, FileFunction function)
{
    char reason[512] = "";
    bool done = false;
    int error = 0;
    {
        std::string why;
        done = SUCCEEDED(function(&why));
        error = errno;
        CopyReason(why, reason);
    }
    if (done) {
        lua_pushboolean(L, 1);
        return 1;
    }
    return PushFailure(L, path, reason, error);
}

int ScriptRemove(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!CheckScriptPath(L, path))
        return PushFailure(L, path, "outside the game folder", EACCES);
    const int results =
        PushOutcome(L, path, [path](std::string* why) { return RemoveGameFile(ResolvePath(path), why); });
    if (lua_toboolean(L, -results))
        CreditScriptFileRemoval(L);
    return results;
}

int ScriptRename(lua_State* L)
{
    const char* from = luaL_checkstring(L, 1);
    const char* to = luaL_checkstring(L, 2);
    if (!CheckScriptPath(L, from))
        return PushFailure(L, from, "outside the game folder", EACCES);
    if (!CheckScriptPath(L, to))
        return PushFailure(L, to, "outside the game folder", EACCES);
    // A rename over another file leaves one file fewer.
    const bool replaces = ResolveGamePath(to, nullptr) == GamePathStatus::Exists && ResolvePath(from) != ResolvePath(to);
    const int results = PushOutcome(L, from, [from, to](std::string* why) {
        return RenameGameFile(ResolvePath(from), ResolvePath(to), why);
    });
    if (replaces && lua_toboolean(L, -results))
        CreditScriptFileRemoval(L);
    return results;
}

} // namespace

void InstallScriptFileFunctions(lua_State* L)
{
    lua_pushlightuserdata(L, &kCountedFilesKey);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CloseCountedFile);
    lua_setfield(L, -2, "__close");
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_getfield(L, LUA_GLOBALSINDEX, LUA_IOLIBNAME);
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_OSLIBNAME);
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (!lua_istable(L, -3) || !lua_istable(L, -2) || !lua_istable(L, -1))
        luaL_error(L, "no io or os library");
    const int io = lua_gettop(L) - 2;
    const int os = io + 1;
    const int files = io + 2;

    WrapLibraryFunction(L, files, "write", CountedWrite);
    WrapLibraryFunction(L, files, "read", CountedRead);
    WrapLibraryFunction(L, files, "seek", CountedSeek);
    lua_pushcfunction(L, FileLines);
    lua_setfield(L, files, "lines");
    lua_getfield(L, io, "output");
    lua_getfield(L, files, "write");
    lua_pushcclosure(L, ScriptWrite, 2);
    lua_setfield(L, io, "write");
    lua_getfield(L, io, "input");
    lua_getfield(L, files, "read");
    lua_pushcclosure(L, ScriptRead, 2);
    lua_setfield(L, io, "read");
    lua_getfield(L, io, "input");
    lua_pushcclosure(L, ScriptLines, 1);
    lua_setfield(L, io, "lines");
    WrapLibraryFunction(L, io, "input", ScriptInput);
    WrapLibraryFunction(L, io, "output", ScriptOutput);
    lua_pushcfunction(L, ScriptOpen);
    lua_setfield(L, io, "open");
    lua_pushcfunction(L, ScriptRemove);
    lua_setfield(L, os, "remove");
    lua_pushcfunction(L, ScriptRename);
    lua_setfield(L, os, "rename");
    lua_pop(L, 3);
}
