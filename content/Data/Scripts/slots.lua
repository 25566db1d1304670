-- Continue a career: the six save slots with their profile names, the
-- dates they were written and the missions they go on with. A click (or
-- Enter) on a slot that holds a career asks main to load it; an empty slot
-- cannot be chosen.
local menu = require "menu"
local career = require "career"
local held = {}

local function refresh(me)
    local _, labels = GetSaves()
    for i = 1, 6 do
        local label = labels[i] or ""
        local button, prefix = "slot" .. i, "slot" .. i .. "_"
        held[i] = label ~= ""
        if held[i] then
            UnlockButton(me, button)
            SetText(me, prefix .. "name", i .. "  " .. label)
            SetText(me, prefix .. "date", career.SlotDate(i - 1))
            local data = career.Read(i - 1)
            SetTextString(me, prefix .. "mission_label", "slots_mission")
            SetText(me, prefix .. "mission", data and tostring(data.mission) or "1")
        else
            LockButton(me, button)
            SetTextString(me, prefix .. "name", "menu_empty_slot")
            SetText(me, prefix .. "date", "")
            SetTextString(me, prefix .. "mission_label", "blank")
            SetText(me, prefix .. "mission", "")
        end
    end
    UpdateInterfaceBuffers(me)
end

menu.Run({
    shown = refresh,
    command = function(_, command, param)
        if command ~= "button" then
            return false
        end
        local _, _, slot = string.find(param, "^slot(%d)$")
        slot = tonumber(slot)
        if slot and held[slot] then
            print("slots: slot " .. slot .. " chosen")
            SendCommandByName("main", "load_game", tostring(slot - 1))
        elseif param == "back" then
            SendCommandByName("main", "show", "mainmenu")
        end
        return true
    end,
})
