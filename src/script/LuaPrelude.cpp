#include "script/LuaPrelude.h"

#include <string>

#include "core/FileReader.h"
#include "script/ScriptSandbox.h"
#include "script/ScriptTableFunctions.h"

namespace
{
const char* const kPrelude = R"lua(
-- Lua 5.0 compatibility for the game's scripts. The host passes its file
-- loader in; nothing of it is left in the globals. (io.open and the other
-- file functions are the host's own already.)
local host_loadfile = ...

local type, rawget, rawset, error, tostring, tonumber = type, rawget, rawset, error, tostring, tonumber
local floor = math.floor

-- table.getn / table.setn as 5.0 has them: a numeric field n wins, then a
-- size recorded by setn, then the count of elements up to the first nil.
local sizes = setmetatable({}, { __mode = "k" })

local function checktable(t, fname)
  if type(t) ~= "table" then
    error("bad argument #1 to '" .. fname .. "' (table expected, got " .. type(t) .. ")", 3)
  end
end

-- A position must fit the int 5.0's own functions read it as: past it, a
-- shift loop would run for billions of steps.
local function checkposition(pos, fname)
  if not (pos >= -2147483648 and pos <= 2147483647) then
    error("bad argument #2 to '" .. fname .. "' (number out of range)", 3)
  end
end

local function fieldn(t)
  local n = tonumber(rawget(t, "n"))
  if n and n >= 0 then return floor(n) end
  return nil
end

local function getn(t)
  checktable(t, "getn")
  local n = fieldn(t)
  if n then return n end
  n = sizes[t]
  if n then return n end
  n = 0
  while rawget(t, n + 1) ~= nil do n = n + 1 end
  return n
end

local function setn(t, n)
  checktable(t, "setn")
  n = floor(tonumber(n) or 0)
  if fieldn(t) then rawset(t, "n", n) else sizes[t] = n end
end

table.getn = getn
table.setn = setn

-- insert and remove update a size only where the script keeps one (an n
-- field, or setn); otherwise they record nothing, so elements a script adds
-- with t[#t + 1] stay visible to getn, concat and unpack.
local function resize(t, n)
  if fieldn(t) then rawset(t, "n", n) elseif sizes[t] then sizes[t] = n end
end

function table.insert(t, ...)
  checktable(t, "insert")
  local count = select("#", ...)
  local n = getn(t) + 1
  local pos, value
  if count <= 1 then
    pos, value = n, ...
  else
    pos = tonumber((...))
    if not pos then error("bad argument #2 to 'insert' (number expected)", 2) end
    checkposition(pos, "insert")
    pos = floor(pos)
    value = select(2, ...)
    if pos > n then n = pos end
  end
  resize(t, n)
  for i = n - 1, pos, -1 do rawset(t, i + 1, rawget(t, i)) end
  rawset(t, pos, value)
end

function table.remove(t, pos)
  checktable(t, "remove")
  local n = getn(t)
  pos = pos and floor(tonumber(pos) or n) or n
  checkposition(pos, "remove")
  if n <= 0 then return nil end
  resize(t, n - 1)
  local value = rawget(t, pos)
  for i = pos, n - 1 do rawset(t, i, rawget(t, i + 1)) end
  rawset(t, n, nil)
  return value
end

-- unpack and table.concat (the host's) take the prelude's getn, handed back
-- at the end, for an end that is not given.
function table.foreachi(t, f)
  for i = 1, getn(t) do
    local r = f(i, t[i])
    if r ~= nil then return r end
  end
end

string.gfind = string.gfind or string.gmatch
math.mod = math.mod or math.fmod

-- Files: scripts name them with "\" and any letter case.
function loadfile(path)
  local f, message = host_loadfile(path)
  return f, message
end

function dofile(path)
  local f, message = host_loadfile(path)
  if not f then error(message, 2) end
  return f()
end

_LOADED = _LOADED or {}
-- A module counts as loaded only once it has returned: one that fails runs
-- again at the next require. While it runs, a require of itself gives true.
local loading = {}
function require(name)
  name = tostring(name)
  local have = _LOADED[name]
  if have then return have end
  if loading[name] then return true end
  local path = type(LUA_PATH) == "string" and LUA_PATH or "?;?.lua;Data\\Scripts\\?.lua"
  for pattern in string.gmatch(path, "[^;]+") do
    local file = string.gsub(pattern, "%?", function() return name end)
    local f, message, missing = host_loadfile(file)
    if f then
      loading[name] = true
      local saved = _REQUIREDNAME
      _REQUIREDNAME = name
      local ok, result = pcall(f, name)
      _REQUIREDNAME = saved
      loading[name] = nil
      if not ok then error(result, 0) end
      if result ~= nil then _LOADED[name] = result elseif not _LOADED[name] then _LOADED[name] = true end
      return _LOADED[name]
    elseif not missing then
      error(message, 2)
    end
  end
  error("could not load package `" .. name .. "' from path `" .. path .. "'", 2)
end

return getn
)lua";

// loadfile through the game's reader: the chunk, or nil, a message and
// whether the file was missing (as opposed to not compiling). The file is
// read whole, so while it is compiled its bytes count against the script's
// memory: a file larger than the memory left is not read at all.
int HostLoadFile(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    if (!CheckScriptPath(L, path)) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s is outside the game folder", path);
        lua_pushboolean(L, 0);
        return 3;
    }
    int status = 0;
    HRESULT read = S_OK;
    {
        CPFileReader reader(path, false);
        read = reader.Load(GetScriptMemoryLeft(L));
        const size_t size = static_cast<size_t>(reader.GetDataSize());
        if (SUCCEEDED(read) && !HoldScriptMemory(L, size))
            read = E_OUTOFMEMORY;
        if (SUCCEEDED(read)) {
            std::string chunkName = std::string("@") + path;
            status = LoadScriptChunk(L, reader.GetData(), size, chunkName.c_str());
            ReleaseScriptMemory(L, size);
        }
    }
    if (FAILED(read)) {
        const bool missing = read != E_OUTOFMEMORY;
        lua_pushnil(L);
        lua_pushfstring(L, missing ? "cannot read %s" : "%s: not enough memory", path);
        lua_pushboolean(L, missing);
        return 3;
    }
    if (status != 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        lua_pushboolean(L, 0);
        return 3;
    }
    return 1;
}

}

const char* GetLuaPreludeSource() { return kPrelude; }

void RunLuaPrelude(lua_State* L)
{
    if (luaL_loadbuffer(L, kPrelude, std::char_traits<char>::length(kPrelude), "=prelude") != 0)
        lua_error(L);
    lua_pushcfunction(L, HostLoadFile);
    lua_call(L, 1, 1);
    SetScriptTableSize(L);
}
