-- What the game's scripts share about races and careers (each loads it with
-- require "career"): the missions in order, the prizes, the player's car,
-- the levels one can race, the times and their texts, and the career file
-- kept beside each save slot.
--
-- A save slot (Data\Saves\save<n>.sav) keeps the profile, the races passed
-- and the time-attack ghosts; the money, the car's set-up and the next
-- mission live in Data\Saves\save<n>.car, a text file of "key=value" lines
-- written whole under a temporary name and then renamed over the old one.
local career = {}

-- The car the player drives: its model is Data\Meshes\<car>.rdf.
career.car = "zil_130_"
-- The cars a single race offers, where their models exist.
career.cars = { "zil_130_", "saloon_", "coupe_" }
-- The levels one can race, in the order the menus offer them.
career.levels = { "level1", "level2" }
-- Money a new career starts with.
career.startMoney = 1000
-- Money for the first, second and third place of a won race, and for every
-- kill in it.
career.prizes = { 600, 350, 200 }
career.killPrize = 50
-- Money for every second a checkpoint was reached before its time ran out.
career.bonusPrize = 10
-- Seconds the race allows for every lap.
career.secondsPerLap = 150

-- The missions of a career in order: the level, its laps, and the worst
-- place (1 is first) that still wins it.
career.missions = {
    { level = "level1", laps = 1, place = 3 },
    { level = "level2", laps = 2, place = 3 },
    { level = "level1", laps = 3, place = 2 },
    { level = "level2", laps = 3, place = 2 },
    { level = "level1", laps = 3, place = 1 },
    { level = "level2", laps = 4, place = 1 },
}

-- "level2" -> 2; the records and time-attack tables go by this number.
function career.LevelNumber(level)
    local _, _, n = string.find(level or "", "(%d+)$")
    return tonumber(n) or 1
end

-- The eleven values of a set-up, as GetCarInfo gives them, to one line and back.
function career.SetupText(setup)
    local fields = {}
    for i = 1, 11 do
        local value = setup[i]
        if value == nil or value == "" then
            value = i == 10 and "0" or "none"
        end
        fields[i] = tostring(value)
    end
    return table.concat(fields, ";")
end

function career.SetupFromText(text)
    local setup = {}
    for field in string.gfind(text or "", "[^;]+") do
        if table.getn(setup) < 11 then
            table.insert(setup, field)
        end
    end
    if table.getn(setup) ~= 11 then
        return nil
    end
    for i = 1, 11 do
        if setup[i] == "none" then
            setup[i] = ""
        end
    end
    setup[10] = tonumber(setup[10]) or 0
    return setup
end

-- Times are counted in whole hundredths of a second: the game's clocks give
-- minutes, seconds and hundredths, and sums of whole numbers are exact, so
-- a lap never reads longer than the race that holds it.
function career.Hundredths(m, s, h)
    return ((m or 0) * 60 + (s or 0)) * 100 + (h or 0)
end

-- The race time in hundredths: laps 1 to last of UpdateRoundsTime's list
-- (four entries a lap: minutes, seconds, hundredths, reached).
function career.RaceHundredths(times, last)
    local total = 0
    for lap = 1, last do
        total = total + career.Hundredths(times[4 * lap - 3], times[4 * lap - 2], times[4 * lap - 1])
    end
    return total
end

-- "m:ss.hh", the one way every screen writes a time of hundredths.
function career.TimeText(hundredths)
    local t = math.max(0, math.floor(hundredths or 0))
    local m = math.floor(t / 6000)
    local s = math.floor(t / 100) - 60 * m
    return string.format("%d:%02d.%02d", m, s, t - 100 * (60 * m + s))
end

-- A score table's time as GetRecords writes it ("mm:ss:hh") in the same
-- way; nil for a text that is no time.
function career.RecordTimeText(text)
    local _, _, m, s, h = string.find(text or "", "^(%d+):(%d+):(%d+)$")
    if not m then
        return nil
    end
    return career.TimeText(career.Hundredths(tonumber(m), tonumber(s), tonumber(h)))
end

-- Whether the computer drives the player's car too (config.cfg's rolling):
-- the race then counts that car among the opponents, after them.
function career.Rolling()
    if career.rolling == nil then
        career.rolling = false
        local file = io.open("config.cfg", "r")
        if file then
            for line in file:lines() do
                local _, _, value = string.find(line, "^%s*rolling%s*=%s*(%d+)")
                if value then
                    career.rolling = tonumber(value) ~= 0
                end
            end
            file:close()
        end
    end
    return career.rolling
end

local function carPath(slot)
    return "Data\\Saves\\save" .. slot .. ".car"
end

-- The career kept beside slot n (0 to 5): { mission, money, setup } or nil
-- when there is no such file or it is not whole.
function career.Read(slot)
    local file = io.open(carPath(slot), "r")
    if not file then
        return nil
    end
    local data = {}
    for line in file:lines() do
        local _, _, key, value = string.find(line, "^(%w+)=(.*)$")
        if key then
            data[key] = value
        end
    end
    file:close()
    local mission, money = tonumber(data.mission), tonumber(data.money)
    local setup = career.SetupFromText(data.setup)
    if not (mission and money and setup) then
        print("career: " .. carPath(slot) .. " is not whole; the slot's career starts again")
        return nil
    end
    return { mission = mission, money = money, setup = setup }
end

-- Writes the career of slot n; false (and a log line) when it cannot.
function career.Write(slot, data)
    local path = carPath(slot)
    local temporary = path .. ".new"
    local file = io.open(temporary, "w")
    if not file then
        print("career: " .. temporary .. " cannot be written; the career stays as it was")
        return false
    end
    local written = file:write(string.format("mission=%d\nmoney=%d\nsetup=%s\n", data.mission,
                                             math.floor(data.money + 0.5), career.SetupText(data.setup)))
    file:close()
    if not written or not os.rename(temporary, path) then
        os.remove(temporary)
        print("career: " .. path .. " cannot be written; the career stays as it was")
        return false
    end
    return true
end

-- The date a slot was written, "dd.mm.yyyy hh:mm", from the slot file's
-- header (two strings, then eight 16-bit numbers); "" when it has none.
function career.SlotDate(slot)
    local file = io.open("Data\\Saves\\save" .. slot .. ".sav", "rb")
    if not file then
        return ""
    end
    local bytes = file:read(600) or ""
    file:close()
    local position = 1
    local function int32()
        local a, b, c, d = string.byte(bytes, position, position + 3)
        if not d then
            return nil
        end
        position = position + 4
        return a + 256 * (b + 256 * (c + 256 * d))
    end
    for _ = 1, 2 do
        local length = int32()
        if not length or length > 255 then
            return ""
        end
        position = position + length
    end
    local numbers = {}
    for i = 1, 8 do
        local low, high = string.byte(bytes, position, position + 1)
        if not high then
            return ""
        end
        numbers[i] = low + 256 * high
        position = position + 2
    end
    return string.format("%02d.%02d.%04d %02d:%02d", numbers[4], numbers[2], numbers[1], numbers[5], numbers[6])
end

return career
