-- The settings: music and sound volume and mouse sensitivity step by a
-- tenth with their minus and plus buttons (or Left and Right while the row
-- has the focus, menu.lua), the player's name is typed into its edit box,
-- "Keys..." opens the key assignment and "Back" the main menu. The volumes need the
-- music functions; without them they show "n/a" and do nothing.
local menu = require "menu"
local me = nil

local function clamp(v)
    if v < 0 then return 0 end
    if v > 1 then return 1 end
    return v
end

-- name -> how to read and write it, or false when the game lacks the functions.
local function setting(get, set)
    return get and set and { get = get, set = set } or false
end
local settings = {
    music = setting(GetMusicVolume, SetMusicVolume),
    sound = setting(GetSoundVolume, SetSoundVolume),
    mouse = setting(GetMouse, SetMouse),
}

-- A setting as its row shows it. The mouse's is its speed: the cursor
-- moves (sensitivity + 1) times the mouse, so the game's default of 0 is
-- 100% and the top of the range 200%.
local function shown(name, value)
    if name == "mouse" then
        value = value + 1
    end
    return string.format("%d%%", math.floor(value * 100 + 0.5))
end

local function refresh()
    for name, setting in pairs(settings) do
        if setting then
            SetText(me, name .. "_value", shown(name, setting.get()))
        else
            SetTextString(me, name .. "_value", "settings_unavailable")
        end
    end
end

local function step(name, delta)
    local setting = settings[name]
    if setting then
        setting.set(clamp(setting.get() + delta))
        refresh()
        print("settings: " .. name .. " " .. shown(name, setting.get()))
    end
end

-- "music_down" -> "music", -0.1
local function stepOf(button)
    local name, way = menu.RowOf(button)
    if name and settings[name] ~= nil then
        return name, way == "down" and -0.1 or 0.1
    end
end

local function reportName()
    print("settings: player name " .. GetEditBoxText(me, "name"))
end

menu.Run({
    shown = function(interface)
        me = interface
        refresh()
    end,
    hidden = reportName,
    command = function(_, command, param)
        if command == "key" then
            EditBoxProcessKey(me, "name", tonumber(param))
        elseif command == "button" then
            local name, delta = stepOf(param)
            if name then
                step(name, delta)
            elseif param == "keys" then
                SendCommandByName("main", "show", "keys")
            elseif param == "back" then
                SendCommandByName("main", "show", "mainmenu")
            end
        end
    end,
})
