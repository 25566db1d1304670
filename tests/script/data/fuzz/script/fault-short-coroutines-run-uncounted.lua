while true do coroutine.wrap(function() for i = 1, 300 do pcall(error) end end)() end
