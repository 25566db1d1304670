local s = ('x'):rep(1e6)
while true do local u = s:upper() local r = s:reverse() end
