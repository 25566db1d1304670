-- The player's car: its model's root names this script, so it starts with
-- the race and learns the car from "add_object". It drives the car from the
-- action keys (Actions.cfg), fires, steps the weapons and the camera view,
-- and tells main when the race is over ("game_over"). The mine key asks for
-- a mine (SetMineShot), which drops nothing: no car carries mines.
--
-- Keys send ",1" on press and ",0" on release, the mouse the other way
-- round; the wheel sends next_weapon or prev_weapon with ",0". The right
-- mouse button always sends mouse1, whatever Actions.cfg binds "shoot" to;
-- "shoot" bound to a key fires as "fire" does.
--
-- The car's weapon is mounted when the car comes (the set-up's first
-- weapon). Once the race runs, while a fire key is held, the weapon aims at
-- the nearest opponent in the line of fire, at its middle, and otherwise
-- straight ahead, level; the opponents' script names each opponent.
local car = nil
local over = false
local held = {}
-- What was last given to the car: controls are sent again only while a key
-- holds them (a locked car takes none until the start), so a car that the
-- computer drives in the rolling view is left alone.
local sentThrottle, sentSteering = 0, 0
-- The fire actions holding the trigger, whether the weapon was last told
-- to fire (nil: to be told again), and the opponents' cars.
local firing = {}
local sentFire = false
local opponents = {}
-- The line of fire: an opponent this near (m) and within this angle of the
-- car's heading (its cosine) is aimed at.
local kAimRange = 60
local kAimCone = math.cos(0.17)

local function pressed(name, state)
    held[name] = state
end

-- The trigger is held while any fire action holds it.
local function trigger(name, on)
    firing[name] = on or nil
end

-- The weapon turned to the line of fire (and fired, with the trigger held).
local function aim()
    local x, y, z = GetPosition(car)
    local fx, fy = GetPlayerDirectionAI(car)
    local length = fx and math.sqrt(fx * fx + fy * fy) or 0
    if not x or length == 0 then
        return
    end
    fx, fy = fx / length, fy / length
    local target, nearest = nil, kAimRange
    for object in pairs(opponents) do
        -- An opponent kept out of the race has no body.
        if IsRigid(object) then
            local ox, oy = GetPosition(object)
            local dx, dy = ox - x, oy - y
            local d = math.sqrt(dx * dx + dy * dy)
            if d > 0 and d < nearest and (dx * fx + dy * fy) / d >= kAimCone then
                target, nearest = object, d
            end
        end
    end
    if target then
        local ox, oy, oz = GetPosition(target)
        SetWeaponPos(ox, oy, oz, target)
    else
        SetWeaponPos(x + fx * kAimRange, y + fy * kAimRange, z, nil)
    end
end

-- A weapon mounted anew is told again whether to fire.
local function changed()
    sentFire = nil
end

local actions = {
    accelerate = pressed,
    brake = function(name, state)
        pressed(name, state)
        if car then
            SetBrake2(car, state)
        end
    end,
    left = pressed,
    right = pressed,
    nitro = function(_, state)
        PlayerNitro(state and 1 or 0)
    end,
    fire = trigger,
    shoot = trigger,
    mouse1 = function(name, state)
        trigger(name, not state)
    end,
    mine = function(_, state)
        SetMineShot(car, state)
    end,
    next_weapon = function(_, state)
        if not state then
            SetNextWeapon(car)
            changed()
        end
    end,
    prev_weapon = function(_, state)
        if not state then
            SetPrevWeapon(car)
            changed()
        end
    end,
    camera = function(_, state)
        if state then
            ChangeGameCamera()
        end
    end,
}

local function drive()
    local throttle = (held.accelerate and 1 or 0) - (held.brake and 1 or 0)
    local steering = (held.right and 1 or 0) - (held.left and 1 or 0)
    if throttle ~= 0 or steering ~= 0 or throttle ~= sentThrottle or steering ~= sentSteering then
        SetCarParams(car, throttle, steering)
        sentThrottle, sentSteering = throttle, steering
    end
end

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local name, state = GetCurrentParams(globalObject)
        if command == "release_all" then
            return
        elseif command == "add_object" then
            car, over, held, firing = StringToPointer(name), false, {}, {}
            sentThrottle, sentSteering, sentFire = 0, 0, false
            -- Stepping back and on again mounts the first weapon the set-up
            -- carries (or none), facing ahead.
            SetPrevWeapon(car)
            SetNextWeapon(car)
            aim()
        elseif command == "opponent" then
            opponents[StringToPointer(name)] = true
        elseif command == "delete_object" then
            car, opponents = nil, {}
        elseif command == "game_over" then
            over = true
            if sentFire ~= false then
                SetShot(car, false)
            end
            SendCommandByName("main", "race_done", "")
        elseif command == "key_action" and car and not over and actions[name] then
            actions[name](name, state == "1")
        end
    end
    if car and not over then
        drive()
        -- The weapon fires only once the race runs; it is told only of a
        -- change, so a car the computer drives fires as its driver wants.
        local fire = next(firing) ~= nil and IsRaceStarted() == true
        if fire ~= sentFire then
            SetShot(car, fire)
            sentFire = fire
        end
        if fire then
            aim()
        end
    end
    Update()
end
