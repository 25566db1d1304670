-- The records of a level: the seven best laps of its races with the
-- profiles that drove them, and its time-attack best. The minus and plus
-- buttons (or Left and Right on them) turn to the other levels. After a race
-- that set a record main opens it on that level, with the notice.
local menu = require "menu"
local career = require "career"
local me = nil
local level = 1

local function refresh()
    SetTextString(me, "level", career.levels[level])
    local records = GetRecords(level) or {}
    for i = 1, 7 do
        local record = records[i]
        local name = record and record[1] or ""
        SetText(me, "place" .. i, i .. ".")
        if name ~= "" then
            SetText(me, "name" .. i, name)
            SetText(me, "time" .. i, career.RecordTimeText(record[2]) or record[2])
        else
            SetTextString(me, "name" .. i, "records_none")
            SetText(me, "time" .. i, "")
        end
    end
    local best = career.Hundredths(GetBestTimeAttack2(level - 1))
    if best > 0 then
        SetText(me, "time_attack", career.TimeText(best))
    else
        SetTextString(me, "time_attack", "records_none")
    end
    UpdateInterfaceBuffers(me)
end

local function turn(delta)
    local count = table.getn(career.levels)
    level = math.mod(level - 1 + delta + count, count) + 1
    SetTextString(me, "notice", "blank")
    refresh()
    print("records: " .. career.levels[level])
end

menu.Run({
    shown = function(interface)
        me = interface
        SetTextString(me, "notice", "blank")
        refresh()
    end,
    command = function(_, command, param, params)
        if command == "open" then
            level = math.max(1, math.min(table.getn(career.levels), tonumber(param) or 1))
            SetTextString(me, "notice", params[2] and "results_record" or "blank")
            refresh()
        elseif command == "button" then
            if param == "level_down" or param == "level_up" then
                turn(param == "level_down" and -1 or 1)
            elseif param == "back" then
                SendCommandByName("main", "records_back", "")
            end
        else
            return false
        end
        return true
    end,
})
