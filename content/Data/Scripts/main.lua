-- The system script: runs the game. It makes the menus and shows one at a
-- time (the menu scripts ask with "show"), keeps the career being played,
-- sets a race up, counts it down, pauses it on Esc and ends it with the
-- results, and goes back a menu on Esc (in the main menu Esc leaves). It
-- reports what it does in the message log, and every command it reads but
-- the mouse's many.
local career = require "career"

local menus = {}
for _, name in ipairs({ "mainmenu", "newgame", "slots", "single", "records", "settings", "keys", "results",
                        "pause" }) do
    menus[name] = CreateInterface(name, 0)
end
-- The shop's layout is named after its script.
menus.shop = CreateInterface("gamemenu", 0)
local owners = { shop = "gamemenu" }
local hud = CreateInterface("hud", 0)

-- Esc in a menu goes to its parent; the others Esc handles below.
local parent = { settings = "mainmenu", keys = "settings", newgame = "mainmenu", slots = "mainmenu",
                 single = "mainmenu" }
local quiet = { mouse_move = true, mouse_button_over = true, mouse_button_out = true, mouse_window_over = true,
                mouse_window_out = true }
-- Every key a player presses: a developer's trace, on the terminal only with
-- KOVRANT_LOG_DEBUG=1.
local keyEvents = { key_action = true, standart_action = true, any_key = true, key = true }
local current = nil
-- While the key dialog waits for a key, Esc is that key, not "back".
local capturing = false
-- Where the records menu goes back to.
local recordsBack = "mainmenu"

-- The career being played, or nil: { name, slot, mission }.
local profile = nil
-- The race being run, or nil: its set-up and what became of it.
local race = nil
-- Seconds the race's end is shown before the results.
local kEndDelay = 3
-- Seconds of the start's count-down.
local kCountDown = 3

-- Posts a command whose parameters are the values given, in order.
local function post(script, command, ...)
    local fields = { ... }
    for i = 1, select("#", ...) do
        fields[i] = tostring(fields[i])
    end
    SendCommandByName(script, command, table.concat(fields, ","))
end

local function show(name, ...)
    if not menus[name] or name == current then
        return
    end
    if current then
        DeselectCurrentButton(menus[current])
        DeactivateInterface(menus[current])
    end
    current = name
    ActivateInterface(menus[name])
    print("main: showing " .. name)
    -- The menu's script runs from its first showing on, so it hears this.
    if select("#", ...) > 0 then
        post(owners[name] or name, "open", ...)
    elseif name == "mainmenu" and profile then
        post(name, "open", profile.name)
    end
end

local function hideMenu()
    if current then
        DeselectCurrentButton(menus[current])
        DeactivateInterface(menus[current])
        current = nil
    end
end

local function leave(why)
    print("main: " .. why .. ", leaving")
    KillAllTasks()
end

-- --- the career ---

local function setupText()
    return career.SetupText({ GetCarInfo() })
end

-- The first empty slot (0 to 5), or nil when all six hold saves.
local function firstEmptySlot()
    local _, labels = GetSaves()
    for i = 1, 6 do
        if labels[i] == "" then
            return i - 1
        end
    end
    return nil
end

local function saveProfile()
    SetCurrentMission(profile.mission)
    SetNumRacesPassed(profile.mission - 1)
    SaveGame()
    local written = career.Write(profile.slot, { mission = profile.mission, money = GetMoney(),
                                                 setup = { GetCarInfo() } })
    print(string.format("main: saved %s in slot %d: money %d, mission %d, set-up %s%s", profile.name,
                        profile.slot, GetMoney(), profile.mission, setupText(), written and "" or " (no career file)"))
end

local function openShop()
    show("shop", profile.mission)
end

-- A menu by name; the shop opens on the career's mission.
local function goTo(name)
    if name == "shop" and profile then
        openShop()
    else
        show(name)
    end
end

-- A new career in the first empty slot, or in the one the player gave up.
local function newGame(name, replaced)
    local slot = firstEmptySlot()
    if not slot then
        slot = tonumber(replaced) or 0
        -- The save game takes the first empty slot: this one, now.
        DeleteSave("save" .. slot .. ".sav")
    end
    SetProfileName(name)
    InitPlayer()
    SetPlayerName(career.car)
    SetMoney(career.startMoney)
    SetPoints(0)
    profile = { name = name, slot = slot, mission = 1 }
    print("main: new career " .. name .. " in slot " .. slot)
    saveProfile()
    openShop()
end

local function loadGame(slot)
    local _, labels = GetSaves()
    if not slot or not labels[slot + 1] or labels[slot + 1] == "" then
        return
    end
    LoadGame("save" .. slot .. ".sav")
    SetPlayerName(career.car)
    local data = career.Read(slot)
    if not data then
        InitPlayer()
        data = { mission = GetNumRacesPassed() + 1, money = career.startMoney, setup = { GetCarInfo() } }
    end
    data.mission = math.max(1, math.min(data.mission, table.getn(career.missions) + 1))
    SetMoney(data.money)
    SetCarInfo(unpack(data.setup))
    CommitCarSettings()
    profile = { name = GetProfileName(), slot = slot, mission = data.mission }
    SetCurrentMission(profile.mission)
    print(string.format("main: loaded slot %d: profile %s, money %d, mission %d, set-up %s", slot, profile.name,
                        GetMoney(), profile.mission, setupText()))
    openShop()
end

-- --- the race ---

local function countDown(seconds)
    post("game_interface", "count", seconds)
end

-- setup: mode ("career", "single" or "time"), level, car, laps, opponents
-- and, for a career, the mission's worst winning place.
local function startRace(setup)
    hideMenu()
    race = { setup = setup, counting = kCountDown, shown = kCountDown + 1, bonus = 0, clock = 0 }
    SetPlayerName(setup.car)
    SetPlayerType(true)
    SetNumRounds(setup.laps)
    SetSingle(setup.mode ~= "career")
    SetTimeAttack(setup.mode == "time")
    SetDifficult(false)
    SetLevelTransportCount(0)
    SetKills(0)
    if setup.mode ~= "career" then
        -- Single races and time attack are run on the standard car; the
        -- career's own comes back afterwards.
        race.careerSetup = { GetCarInfo() }
        InitPlayer()
    else
        CommitCarSettings()
    end
    print(string.format("main: race on %s, %s, %d laps, %d opponents", setup.level, setup.mode, setup.laps,
                        setup.opponents or 0))
    InitLevel(setup.level, setup.mode ~= "career", setup.mode == "time")
    StartLevel()
    -- The start sets the time limit, so the race's own comes after it.
    SetLevelTime(setup.laps * career.secondsPerLap)
    SetPlaceToFinish((setup.place or 1) - 1)
    ClearLevelTimers()
    -- The chase camera opens with the car's own field of view.
    SetFOV(GetFov1() or 60)
    GetPlayerSplineAngle(true)
    LockPlayers(true)
    LockPlayer(true)
    ActivateInterface(hud)
    post("game_interface", "start")
    PlayMusic(career.LevelNumber(setup.level) == 2 and "race2.ogg" or "race.ogg")
end

local function go()
    race.counting = nil
    LockPlayers(false)
    LockPlayer(false)
    SetLevelStarted(true)
    SetUpdateTime(true)
    countDown(0)
    print("main: race started")
end

-- The race's standings as shown, from the first place: the opponents by
-- their index, the player as "player". In the rolling view the player's
-- car races as the last opponent, and its own record is that one.
local function standings()
    local order = SetPlayersPanel() or {}
    local count = GetAICount()
    local playerKey = career.Rolling() and count or 11
    local opponents = math.min(count, race.setup.opponents)
    local rows = {}
    for i = 1, table.getn(order) do
        local key = tonumber(order[i])
        if key == playerKey then
            table.insert(rows, "player")
        elseif key and key < opponents then
            table.insert(rows, key)
        end
    end
    return rows
end

-- The text key of an opponent's name: the level's cars in a career, the
-- player's own kind in a single race.
local function opponentName(index)
    return (race.setup.mode == "career" and "subaru" or race.setup.car) .. (index + 1)
end

-- The race is over: the results, the money, the records, the save.
local function endRace()
    local setup, result = race.setup, race.result or {}
    local rows = standings()
    local _, times = UpdateRoundsTime()
    -- The laps driven, and the time driven (the lap under way counts too).
    local laps = math.min(GetCurrentRound() - 1, setup.laps)
    local total = career.TimeText(career.RaceHundredths(times, math.min(laps + 1, setup.laps)))
    local bestLap = career.Hundredths(GetTimeBest())
    local best = bestLap > 0 and career.TimeText(bestLap) or ""
    local kills = GetScore()
    local level = career.LevelNumber(setup.level)
    -- A record needs every lap driven, and a profile to carry its name.
    local record = false
    if result.place and setup.mode ~= "time" and GetProfileName() ~= "" then
        record = CheckPlayerRecords(level)
    elseif setup.mode == "time" and result.verdict == "finish!" then
        record = true
    end
    StopLevel()
    DeleteLevel()
    ClearBonuses()
    DeactivateInterface(hud)
    SetTemp(1)

    local won = result.verdict == "finish!"
    local prize = 0
    if setup.mode == "career" then
        if won and result.place then
            prize = career.prizes[result.place] + kills * career.killPrize + math.floor(race.bonus * career.bonusPrize)
            SetMoney(GetMoney() + prize)
            SetPoints(GetPoints() + prize)
            if profile.mission == setup.mission then
                profile.mission = setup.mission + 1
            end
        end
    else
        SetCarInfo(unpack(race.careerSetup))
        CommitCarSettings()
    end
    SaveScore()
    if profile then
        saveProfile()
    end
    print(string.format("main: race over after %d s: %s, place %s, %d laps in %s, best lap %s, prize %d%s",
                        math.floor(race.clock), result.verdict or "none", tostring(result.place or "-"), laps,
                        total, best ~= "" and best or "none", prize, record and ", a record" or ""))

    race.done = { mode = setup.mode, level = level, record = record,
                  last = setup.mode == "career" and profile.mission > table.getn(career.missions) }
    show("results", setup.mode, result.verdict or "lost!", result.place or 0, laps, setup.laps, total, best, prize,
         math.floor(GetMoney()), record and 1 or 0, race.done.last and 1 or 0)
    for i, key in ipairs(rows) do
        if key == "player" then
            post("results", "row", i, 1, GetProfileName())
        else
            post("results", "row", i, 0, opponentName(key))
        end
    end
    post("results", "rows_done")
end

-- After the results: a record is shown in its table, then the career goes
-- on in the shop, anything else back in the main menu.
local function afterResults()
    local done = race.done
    race = nil
    PlayMusic("menu.ogg")
    local next = done.mode == "career" and not done.last and "shop" or "mainmenu"
    if done.record then
        recordsBack = next
        show("records", done.level, "record")
    else
        goTo(next)
    end
end

local function pause()
    SetTemp(0)
    DeactivateInterface(hud)
    show("pause")
    race.paused = true
end

local function resume()
    hideMenu()
    ActivateInterface(hud)
    SetTemp(1)
    race.paused = false
    print("main: race resumed")
end

local function abandon()
    local setup = race.setup
    hideMenu()
    StopLevel()
    DeleteLevel()
    ClearBonuses()
    DeactivateInterface(hud)
    SetTemp(1)
    if race.careerSetup then
        SetCarInfo(unpack(race.careerSetup))
        CommitCarSettings()
    end
    race = nil
    return setup
end

-- The set-up of the career's next mission.
local function missionSetup()
    local mission = career.missions[profile.mission]
    if not mission then
        return nil
    end
    return { mode = "career", level = mission.level, car = career.car, laps = mission.laps, opponents = 3,
             place = mission.place, mission = profile.mission }
end

-- The race is lost before its end (the time ran out, the car is a wreck):
-- the display says so, and the results follow.
local function loseRace(verdict)
    if race and not race.ending then
        race.result = race.result or {}
        race.result.verdict = race.result.verdict or verdict
        SendCommandByName("game_interface", "show_message", verdict)
        race.ending = kEndDelay
    end
end

local function onEsc()
    if race and not race.done then
        if race.paused then
            resume()
        elseif not race.ending then
            pause()
        end
    elseif current == "mainmenu" then
        leave("Esc typed")
    elseif current == "results" then
        afterResults()
    elseif current == "records" then
        goTo(recordsBack)
    elseif current == "shop" then
        saveProfile()
        show("mainmenu")
    elseif parent[current] then
        show(parent[current])
    end
end

local handlers = {
    show = function(p)
        if p[1] == "records" then
            recordsBack = current or "mainmenu"
        end
        show(p[1], unpack(p, 2))
    end,
    capture = function(p) capturing = p[1] == "1" end,
    quit = function() leave("Quit chosen") end,
    new_game = function(p) newGame(p[1], p[2]) end,
    load_game = function(p) loadGame(tonumber(p[1])) end,
    single_race = function(p)
        startRace({ mode = "single", level = p[1], car = p[2], laps = tonumber(p[3]) or 3,
                    opponents = tonumber(p[4]) or 3 })
    end,
    time_attack = function(p)
        startRace({ mode = "time", level = p[1], car = p[2], laps = 1, opponents = 0 })
    end,
    career_race = function()
        local setup = profile and missionSetup()
        if setup then
            saveProfile()
            startRace(setup)
        elseif profile then
            post("gamemenu", "notice", "shop_career_won")
        end
    end,
    shop_leave = function()
        if profile then
            saveProfile()
        end
        show("mainmenu")
    end,
    records_back = function() goTo(recordsBack) end,
    results_next = function() if race and race.done then afterResults() end end,
    resume = function() if race and race.paused then resume() end end,
    restart = function()
        if race and race.paused then
            print("main: race restarted")
            startRace(abandon())
        end
    end,
    quit_race = function()
        if race and race.paused then
            print("main: race left")
            abandon()
            PlayMusic("menu.ogg")
            show("mainmenu")
        end
    end,
    race_result = function(p)
        if race and not race.done then
            race.result = race.result or {}
            if p[1] == "place" then
                race.result.place = tonumber(p[2])
            else
                race.result.verdict = race.result.verdict or p[2]
            end
        end
    end,
    -- A single race wants fewer opponents than the level starts: the others
    -- leave the race before the start.
    opponent = function(p)
        local car = StringToPointer(p[1])
        local _, _, number = string.find(GetPlayerName(car), "(%d+)$")
        local wanted = race and race.setup.opponents
        if wanted and tonumber(number) and tonumber(number) > wanted then
            KillPlayer(car)
            print("main: opponent " .. GetPlayerName(car) .. " stays out of the race")
        end
    end,
    race_bonus = function(p)
        if race then
            race.bonus = race.bonus + (tonumber(p[1]) or 0)
        end
    end,
    race_done = function()
        if race and not race.ending then
            race.ending = kEndDelay
        end
    end,
    level_failed = function() loseRace("timeout!") end,
    player_dead = function() loseRace("proigrish!") end,
    key = function(p)
        if p[1] == "27" and not capturing then
            onEsc()
        end
    end,
}

-- The race's clock: the count-down, then the wait before the results.
local function stepRace()
    local dt = GetDeltaTime()
    if race.counting then
        race.counting = race.counting - dt
        local whole = math.ceil(race.counting)
        if whole < race.shown and whole > 0 then
            race.shown = whole
            countDown(whole)
        end
        if race.counting <= 0 then
            go()
        end
    else
        race.clock = race.clock + dt
    end
    if race.ending and not race.done then
        race.ending = race.ending - dt
        if race.ending <= 0 then
            endRace()
        end
    end
end

print("main: started")
PlayMusic("menu.ogg")
show("mainmenu")
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local params = { GetCurrentParams(globalObject) }
        if keyEvents[command] then
            DebugPrint("main: command " .. tostring(command) .. " " .. table.concat(params, ","))
        elseif not quiet[command] then
            print("main: command " .. tostring(command) .. " " .. table.concat(params, ","))
        end
        if command == "release_all" then
            return
        end
        local handler = handlers[command]
        if handler then
            handler(params)
        end
    end
    if race then
        stepRace()
    end
    Update()
end
