-- The pause in a race (Esc): Resume (or Esc again) goes on, Restart runs
-- the race again from its start, Quit leaves it for the main menu. Resume,
-- the first button, has the focus when the pause opens (menu.lua).
local menu = require "menu"

local asks = { resume = "resume", restart = "restart", quit = "quit_race" }

menu.Run({
    command = function(_, command, param)
        if command == "button" and asks[param] then
            SendCommandByName("main", asks[param], "")
            return true
        end
        return false
    end,
})
