local t = {}
table.insert(t, 1) table.setn(t, 5)
local s = ""
for w in string.gfind("a b c", "%a+") do s = s .. w end
local x = ToInt(2^40) + ToInt(0/0)
local o = StringToPointer(PointerToString(globalObject))
SplitString("a,b", ",")
CheckString("x")
collectgarbage(0)
local ok = pcall(dofile, "Data\\Scripts\\a.lua")
