local s = ('a'):rep(3000)
while true do pcall(string.find, s, '.-.-.-.-b') end
