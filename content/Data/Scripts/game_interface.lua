-- The race's heads-up display (hud1024.int; main shows it for the race).
-- Every frame it fills the display from the race: the weapons, ammunition,
-- mines, life and super weapons, the engine's heat and the kills (the
-- game's own display functions), then the place, the lap, the race time,
-- the checkpoint time, the speed, the score and the money. It shows the
-- race's messages for a while in the middle and the start's count-down
-- large in the screen's centre, puts a dot on the minimap for every
-- opponent (in a time attack for the ghost of the best lap, which it also
-- reports in the log every two seconds), and passes the place and the
-- verdict at the finish on to main. The armour shown goes to the log
-- whenever it changes.
local career = require "career"
local me, shown = nil, false
-- The message in the middle and the bonus line below it, with the seconds
-- each has left, and the count-down's field on show with its seconds.
local message, messageLeft = nil, 0
local bonusLeft = 0
local count, countLeft = nil, 0
local kMessageSeconds = 2.5
local kBonusSeconds = 2
-- The place is counted again every few frames.
local kPlaceFrames = 10
local frames = 0
local finished = false
local kBlips = 11
local kGhostReportFrames = 120
-- The armour last shown (nil: none yet this race).
local armour = nil
-- The radar's centre on the screen: the minimap's, 140 in from the lower
-- left corner.
local radarX, radarY = 140, 0
-- A time attack on a level with a best lap races its ghost.
local ghost = false

local places = { ["1st"] = 1, ["2nd"] = 2, ["3rd"] = 3 }
local ordinals = { "1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th" }
local verdicts = { ["finish!"] = true, ["lost!"] = true }

local function say(key, seconds)
    message, messageLeft = key, seconds or kMessageSeconds
    SetTextString(me, "message", key)
end

-- The count-down's digit ("count") or "Go!" ("count_go"), large in the
-- middle; the other field is emptied.
local function showCount(field, key, seconds)
    count, countLeft = field, seconds or 0
    SetTextString(me, "count", field == "count" and key or "blank")
    SetTextString(me, "count_go", field == "count_go" and key or "blank")
end

local function clear()
    message, messageLeft, bonusLeft, frames, finished, armour = nil, 0, 0, 0, false, nil
    count, countLeft = nil, 0
    for _, field in ipairs({ "message", "bonus", "place", "lap", "time", "checkpoint", "speed", "money", "count",
                             "count_go" }) do
        SetText(me, field, "")
    end
end

-- The race time: the laps driven and the one being driven.
local function raceTime()
    local _, times = UpdateRoundsTime()
    return career.TimeText(career.RaceHundredths(times, math.min(GetCurrentRound(), GetRoundsNumber())))
end

local function radar()
    local count, values = GetAIPositions()
    local dots = math.min(math.floor((count or 0) / 3), kBlips)
    for i = 1, kBlips do
        if i <= dots then
            SetWindowPosition(me, "blip" .. i, values[3 * i - 2] - 4, values[3 * i - 1] - 4)
        end
        SetWindowVisible(me, "blip" .. i, i <= dots)
    end
    if ghost and IsRaceStarted() and math.mod(frames, kGhostReportFrames) == 0 then
        if dots > 0 then
            print(string.format("hud: the ghost is on the radar, %.1f,%.1f from the car", values[1] - radarX,
                                values[2] - radarY))
        else
            print("hud: the ghost is off the radar")
        end
    end
end

-- The player's place among the cars racing ("11" in the standings).
local function place()
    local order = SetPlayersPanel() or {}
    local opponents = GetAICount()
    local ahead = 0
    for i = 1, table.getn(order) do
        local key = tonumber(order[i])
        if key == 11 then
            break
        elseif key and key < opponents then
            ahead = ahead + 1
        end
    end
    return ahead + 1
end

local function fill(dt)
    -- Between the level's end and the display's going there is no race to show.
    local single = IsSingleMode()
    if single == nil then
        return
    end
    radar()
    UpdateGameInterface(me)
    -- The armour shown is what shots and crashes have left of the car
    -- (its damage runs from 0 to 100), not the large life the display
    -- would write on its own. The log hears of every change, with the race
    -- time it came at.
    local shownArmour = string.format("%03d", math.floor(100 - (GetPlayerDamage() or 0) + 0.5))
    SetText(me, "life", shownArmour)
    if shownArmour ~= armour then
        armour = shownArmour
        print("hud: armour " .. armour .. " at " .. raceTime())
    end
    UpdateTime(me)
    UpdateScore(me, GetPoints())
    SetText(me, "time", raceTime())
    local round, rounds = GetCurrentRound(), GetRoundsNumber()
    SetText(me, "lap", math.min(round, rounds) .. "/" .. rounds)
    if not finished and math.mod(frames, kPlaceFrames) == 0 then
        SetTextString(me, "place", ordinals[place()] or "")
    end
    frames = frames + 1
    if single then
        SetText(me, "checkpoint", "")
    else
        SetText(me, "checkpoint", career.TimeText(career.Hundredths(GetCheckpointTime())))
    end
    SetText(me, "speed", string.format("%d", math.floor(GetPlayerSpeed() * 3.6 + 0.5)))
    SetText(me, "money", single and "" or string.format("%d", math.floor(GetMoney())))
    if message then
        messageLeft = messageLeft - dt
        if messageLeft <= 0 then
            message = nil
            SetText(me, "message", "")
        end
    end
    if count then
        countLeft = countLeft - dt
        if countLeft <= 0 then
            showCount(nil)
        end
    end
    if bonusLeft > 0 then
        bonusLeft = bonusLeft - dt
        if bonusLeft <= 0 then
            SetText(me, "bonus", "")
        end
    end
end

local handlers = {
    count = function(p)
        local n = tonumber(p[1]) or 0
        if n > 0 then
            showCount("count", "hud_count_" .. n, 1.5)
        else
            showCount("count_go", "hud_count_go", 1)
        end
        PlaySpecialSound(n > 0 and "count" or "start")
    end,
    place = function(p)
        finished = true
        SetTextString(me, "place", p[1])
        if places[p[1]] then
            SendCommandByName("main", "race_result", "place," .. places[p[1]])
        end
    end,
    show_message = function(p)
        say(p[1])
        if verdicts[p[1]] then
            finished = true
            SendCommandByName("main", "race_result", "verdict," .. p[1])
        end
    end,
    checkpoint = function(p)
        say(p[1])
    end,
    bonus_points = function(p)
        -- "time,<the bonus's text>,<seconds left>"
        local seconds = tonumber(p[3]) or 0
        SetText(me, "bonus", string.format("%s +%.1f", p[2] or "", seconds))
        bonusLeft = kBonusSeconds
        SendCommandByName("main", "race_bonus", tostring(seconds))
    end,
    init_game_interface = function()
        InitGameInterface(me)
    end,
}

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local params = { GetCurrentParams(globalObject) }
        if command == "release_all" then
            return
        elseif command == "add_object" then
            me, shown = StringToPointer(params[1]), true
            -- The goods panel's top stands 140 above the screen's foot, as
            -- the radar's centre does (windows keep their place less 0.5).
            local _, y = GetWindowPosition(me, "panel_goods")
            radarY = y + 0.5
            InitGameInterface(me)
            UpdateInterfaceBuffers(me)
        elseif command == "delete_object" then
            shown = false
        elseif command == "start" then
            clear()
            ghost = IsTimeMode() and career.Hundredths(GetBestTimeAttack()) > 0
        elseif shown and handlers[command] then
            handlers[command](params)
        end
    end
    if shown then
        fill(GetDeltaTime())
        UpdateInterface(me)
    end
    Update()
end
