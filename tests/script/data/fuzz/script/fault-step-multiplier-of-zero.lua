collectgarbage('setpause', 100)
collectgarbage('setstepmul', 0)
while true do local t = {} end
