-- The set-up of a single race or a time attack (main opens it with the
-- mode "single" or "time"): the level, the car, the laps (1 to 5) and the
-- opponents (1 to 3), each a row stepped by its minus and plus buttons (by
-- Left and Right while the row has the focus, menu.lua). A time attack is
-- one car on one lap against the ghost of the level's best: it shows that
-- best time instead of laps and opponents. Start asks main for the race.
local menu = require "menu"
local career = require "career"
local me = nil
local mode = "single"

-- The cars whose models the game has.
local cars = {}
for _, car in ipairs(career.cars) do
    if IsFileExists("Data\\Meshes\\" .. car .. ".rdf") then
        table.insert(cars, car)
    end
end
if table.getn(cars) == 0 then
    cars = { career.car }
end

-- row -> { value, lowest, highest }; level and car are indices into their lists.
local rows = {
    level = { 1, 1, table.getn(career.levels) },
    car = { 1, 1, table.getn(cars) },
    laps = { 3, 1, 5 },
    opponents = { 3, 1, 3 },
}
local timed = { laps = true, opponents = true }

local function refresh()
    local time = mode == "time"
    SetTextString(me, "title", time and "blank" or "single_title")
    SetTextString(me, "title_time", time and "time_title" or "blank")
    SetTextString(me, "level_value", career.levels[rows.level[1]])
    SetTextString(me, "car_value", cars[rows.car[1]])
    for name in pairs(timed) do
        menu.ShowButton(me, name .. "_down", not time)
        menu.ShowButton(me, name .. "_up", not time)
        SetTextString(me, name .. "_label", time and "blank" or ("menu_" .. name))
        SetTextString(me, name .. "_minus", time and "blank" or "settings_minus")
        SetTextString(me, name .. "_plus", time and "blank" or "settings_plus")
        SetText(me, name .. "_value", time and "" or tostring(rows[name][1]))
    end
    SetTextString(me, "best_label", time and "single_best" or "blank")
    if time then
        local best = career.Hundredths(GetBestTimeAttack2(rows.level[1] - 1))
        if best > 0 then
            SetText(me, "best", career.TimeText(best))
        else
            SetTextString(me, "best", "single_no_best")
        end
    else
        SetText(me, "best", "")
    end
    UpdateInterfaceBuffers(me)
end

local function step(name, delta)
    local row = rows[name]
    if not row or (mode == "time" and timed[name]) then
        return
    end
    row[1] = math.max(row[2], math.min(row[3], row[1] + delta))
    refresh()
end

-- "laps_down" -> "laps", -1
local function stepOf(button)
    local name, way = menu.RowOf(button)
    if name and rows[name] then
        return name, way == "down" and -1 or 1
    end
end

local function start()
    local level, car = career.levels[rows.level[1]], cars[rows.car[1]]
    if mode == "time" then
        SendCommandByName("main", "time_attack", level .. "," .. car)
    else
        SendCommandByName("main", "single_race", table.concat({ level, car, rows.laps[1], rows.opponents[1] }, ","))
    end
end

menu.Run({
    shown = function(interface)
        me = interface
        refresh()
    end,
    command = function(_, command, param)
        if command == "open" then
            mode = param == "time" and "time" or "single"
            refresh()
        elseif command == "button" then
            local name, delta = stepOf(param)
            if name then
                step(name, delta)
            elseif param == "start" then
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
