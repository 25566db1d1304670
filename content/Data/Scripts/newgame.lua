-- A new career: the profile name is typed into its box (letters, digits and
-- blanks; the box keeps them in capitals), and OK or Enter asks main to
-- start the career. It is saved in the first empty save slot; when all six
-- hold careers, the slot buttons show them and the one clicked is given up.
-- The box is a button too, the first the keys' focus stops on: Enter there
-- starts the career, as it does with no button focused. The keys move the
-- focus in the layout's rows: the box, the slots in two rows of three, then
-- OK and Back.
local menu = require "menu"
local me = nil
-- The slot (1 to 6) given up when every slot is in use, or nil.
local replaced = nil
-- Whether the slot buttons are on show.
local full = false

local function trim(text)
    local _, _, inner = string.find(text, "^%s*(.-)%s*$")
    return inner or ""
end

local function showSlots()
    local _, labels = GetSaves()
    local free = nil
    for i = 1, 6 do
        if labels[i] == "" then
            free = free or i
        end
    end
    full = free == nil
    if full then
        replaced = replaced or 1
    else
        replaced = nil
    end
    SetTextString(me, "full", full and "newgame_full" or "blank")
    for i = 1, 6 do
        menu.ShowButton(me, "slot" .. i, full)
        SetText(me, "slot" .. i .. "_name", full and (i .. " " .. labels[i]) or "")
    end
    local slot = free or replaced
    SetText(me, "slot", slot .. (full and (" (" .. labels[slot] .. ")") or ""))
    UpdateInterfaceBuffers(me)
end

local function start()
    local name = trim(GetEditBoxText(me, "name"))
    if name == "" then
        SetTextString(me, "notice", "newgame_no_name")
        return
    end
    print("newgame: career " .. name)
    SendCommandByName("main", "new_game", name .. "," .. ((replaced or 1) - 1))
end

local function rows()
    if full then
        return { { "name_field" }, { "slot1", "slot2", "slot3" }, { "slot4", "slot5", "slot6" }, { "ok", "back" } }
    end
    return { { "name_field" }, { "ok", "back" } }
end

menu.Run({
    rows = rows,
    shown = function(interface)
        me = interface
        replaced = nil
        SetEditBoxText(me, "name", "")
        SetTextString(me, "notice", "blank")
        showSlots()
    end,
    command = function(_, command, param)
        if command == "key" then
            local code = tonumber(param)
            if code == 13 then
                -- Enter on a button presses that button instead.
                if menu.focused == "" or menu.focused == "name_field" then
                    start()
                end
            elseif code then
                EditBoxProcessKey(me, "name", code)
                SetTextString(me, "notice", "blank")
            end
        elseif command == "button" then
            local _, _, slot = string.find(param, "^slot(%d)$")
            if slot then
                replaced = tonumber(slot)
                showSlots()
            elseif param == "ok" then
                start()
            elseif param == "back" then
                SendCommandByName("main", "show", "mainmenu")
            end
        else
            return false
        end
        return true
    end,
})
