-- The main menu: a new career, a saved one, a single race, a time attack,
-- the records, the settings, and Quit. Below the buttons, the career being
-- played, which main names when it opens the menu.
local menu = require "menu"

-- button -> what main is asked to show
local screens = {
    new_game = "newgame",
    continue = "slots",
    single = "single,single",
    time_attack = "single,time",
    records = "records",
    settings = "settings",
}

local function showCareer(me, name)
    SetTextString(me, "playing_label", name ~= "" and "menu_playing" or "blank")
    SetText(me, "playing", name)
end

menu.Run({
    shown = function(me)
        showCareer(me, "")
    end,
    command = function(me, command, param)
        if command == "open" then
            showCareer(me, param or "")
        elseif command == "button" and screens[param] then
            SendCommandByName("main", "show", screens[param])
        elseif command == "button" and param == "quit" then
            SendCommandByName("main", "quit", "")
        else
            return false
        end
        return true
    end,
})
