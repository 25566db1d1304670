-- The main menu: "Settings" opens the settings, "Quit" ends the program.
local menu = require "menu"

menu.Run({
    command = function(me, command, param)
        if command == "button" and param == "settings" then
            SendCommandByName("main", "show", "settings")
        elseif command == "button" and param == "quit" then
            SendCommandByName("main", "quit", "")
        end
    end,
})
