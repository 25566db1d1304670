-- The key assignment: lists the actions of Actions.cfg with their keys (a
-- mouse button by its name); a click or Enter on a key waits for the next
-- key released and binds the action to it (Esc keeps the old key); "Save"
-- writes Actions.cfg and makes the new keys act; "Back" returns to the
-- settings.
local menu = require "menu"
local me = nil
local rows = 10
local labels = {}
-- The row waiting for its new key, or nil.
local waiting = nil
-- Labels whose action is bound to a mouse button: its number is what the
-- bindings give as the key, so Actions.cfg (its last field "true") tells.
-- It is read once; a key assigned later takes the label out.
local mouse = nil

local function readMouseBindings()
    mouse = {}
    local file = io.open("Actions.cfg", "r")
    if not file then
        return
    end
    for line in file:lines() do
        local _, _, label, button = string.find(line, "^[^;]*;([^;]*);(%d+);true")
        if label then
            mouse[label] = "mouse_button" .. button
        end
    end
    file:close()
end

local function refresh()
    local _, keys, names = GetActionNames()
    labels = names
    for i = 1, rows do
        local used = names[i] ~= nil
        -- Showing a button again would drop its hover look.
        if not used then
            SetWindowVisible(me, "bind" .. i, false)
        end
        SetText(me, "action" .. i, used and names[i] or "")
        if used and mouse[names[i]] then
            SetTextString(me, "key" .. i, mouse[names[i]])
        else
            SetText(me, "key" .. i, used and keys[i] or "")
        end
    end
    UpdateInterfaceBuffers(me)
end

local function wait(row)
    waiting = row
    SetAssignKey()
    SetTextString(me, "key" .. row, "keys_capture")
    SendCommandByName("main", "capture", "1")
end

local function assign(keyName)
    if keyName ~= "Esc" then
        SetAction(labels[waiting], keyName, false)
        mouse[labels[waiting]] = nil
        print("keys: " .. labels[waiting] .. " is now " .. keyName)
    end
    waiting = nil
    SendCommandByName("main", "capture", "0")
    refresh()
end

-- The key just assigned may also press the focused button in the same pass.
local assigned = false

menu.Run({
    shown = function(interface)
        me = interface
        if not mouse then
            readMouseBindings()
        end
        refresh()
    end,
    command = function(_, command, param)
        if command == "key_assign" and waiting then
            assign(param)
            assigned = true
        elseif waiting or assigned then
            -- nothing else acts while a key is awaited
        elseif command == "button" then
            local _, _, row = string.find(param, "^bind(%d+)$")
            if row then
                wait(tonumber(row))
            elseif param == "save" then
                UpdateActions()
                print("keys: Actions.cfg saved")
            elseif param == "back" then
                SendCommandByName("main", "show", "settings")
            end
        else
            return false
        end
        return true
    end,
    passed = function()
        assigned = false
    end,
})
