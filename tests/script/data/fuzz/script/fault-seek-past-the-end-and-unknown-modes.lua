local f = io.open('Data\\sparse.bin', 'w')
local at = f:seek('set', 2^40)
f:write('x')
local g = io.open('Data\\Scripts\\fuzz.lua', 'wx')
