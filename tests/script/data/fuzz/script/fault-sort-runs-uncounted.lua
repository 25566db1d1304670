local t = {}
for i = 1, 2e4 do t[i] = (i * 7919) % 2e4 end
while true do table.sort(t) end
