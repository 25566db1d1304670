getmetatable(io.stdout).__gc = function() while true do end end
