local t = {}
for i = 1, 1000 do t[i] = io.open('Data\\Scripts\\fuzz.lua') end
local f = io.open('Data\\w.bin', 'w')
for i = 1, 40 do if f then f:write(('x'):rep(65536)) end end
