-- The pause in a race (Esc): Resume (or Esc again) goes on, Restart runs
-- the race again from its start, Quit leaves it for the main menu. Resume
-- has the focus when the pause opens.
local menu = require "menu"

local asks = { resume = "resume", restart = "restart", quit = "quit_race" }

menu.Run({
    shown = function(me)
        DeselectCurrentButton(me)
        IMenuRight()
    end,
    command = function(_, command, param)
        if command == "button" and asks[param] then
            SendCommandByName("main", asks[param], "")
            return true
        end
        return false
    end,
})
