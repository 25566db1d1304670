-- The results of a race, as main sends them: first "open" with the mode,
-- the verdict, the place, the laps driven and asked, the race time and the
-- best lap (as career.TimeText writes them; "" for no best lap), the prize,
-- the money, whether a record fell and whether the career is won; then a
-- "row" for each car in the order they came in (its place, whether it is
-- the player's, its name or its name's text key), and "rows_done". Next (the one button, so it has the focus and Enter will
-- do) goes on.
local menu = require "menu"
local me = nil
local kRows = 4
local ordinals = { "1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th" }

local function clearRows()
    for i = 1, kRows do
        SetWindowVisible(me, "mark" .. i, false)
        SetText(me, "place" .. i, "")
        SetText(me, "name" .. i, "")
    end
end

local function open(p)
    local mode, verdict = p[1], p[2]
    local laps, asked = p[4] or "0", p[5] or "0"
    local career = mode == "career"
    SetTextString(me, "verdict", verdict or "lost!")
    SetText(me, "total", p[6] or "")
    if (p[7] or "") ~= "" then
        SetText(me, "best", p[7])
    else
        SetTextString(me, "best", "records_none")
    end
    SetText(me, "laps", laps .. " / " .. asked)
    SetTextString(me, "prize_label", career and "results_money" or "blank")
    SetText(me, "prize", career and (p[8] or "0") or "")
    SetTextString(me, "money_label", career and "results_now" or "blank")
    SetText(me, "money", career and (p[9] or "0") or "")
    if p[10] == "1" then
        SetTextString(me, "record", "results_record")
    elseif p[11] == "1" then
        SetTextString(me, "record", "results_career_done")
    else
        SetTextString(me, "record", "blank")
    end
    clearRows()
    print(string.format("results: %s, place %s, %s laps of %s, time %s, best lap %s, prize %s, money %s%s", verdict,
                        p[3] or "0", laps, asked, p[6] or "", p[7] or "", p[8] or "0", p[9] or "0",
                        p[10] == "1" and ", record" or ""))
end

local function row(p)
    local i = tonumber(p[1])
    if not i or i > kRows then
        return
    end
    SetTextString(me, "place" .. i, ordinals[i])
    if p[2] == "1" then
        SetWindowVisible(me, "mark" .. i, true)
        if (p[3] or "") ~= "" then
            SetText(me, "name" .. i, p[3])
        else
            SetTextString(me, "name" .. i, "results_you")
        end
    else
        SetTextString(me, "name" .. i, p[3] or "blank")
    end
end

menu.Run({
    shown = function(interface)
        me = interface
        clearRows()
        UpdateInterfaceBuffers(me)
    end,
    command = function(_, command, _, params)
        if command == "open" then
            open(params)
        elseif command == "row" then
            row(params)
        elseif command == "rows_done" then
            UpdateInterfaceBuffers(me)
        elseif command == "button" and params[1] == "next" then
            SendCommandByName("main", "results_next", "")
        else
            return false
        end
        return true
    end,
})
