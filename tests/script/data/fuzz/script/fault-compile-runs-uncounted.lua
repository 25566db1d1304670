local s = ('a = a + 1\n'):rep(5e4)
while true do loadstring(s) end
