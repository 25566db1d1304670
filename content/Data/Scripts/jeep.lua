-- The player's car: its model's root names this script, so it starts with
-- the race and learns the car from "add_object". It drives the car from the
-- action keys (Actions.cfg), fires, steps the weapons and the camera view,
-- and tells main when the race is over ("game_over"). The mine key asks for
-- a mine (SetMineShot), which drops nothing: no car carries mines.
--
-- Keys send ",1" on press and ",0" on release, the mouse the other way
-- round; the wheel sends next_weapon or prev_weapon with ",0".
local car = nil
local over = false
local held = {}
-- What was last given to the car: controls are sent again only while a key
-- holds them (a locked car takes none until the start), so a car that the
-- computer drives in the rolling view is left alone.
local sentThrottle, sentSteering = 0, 0

local function pressed(name, state)
    held[name] = state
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
    fire = function(_, state)
        SetShot(car, state)
    end,
    mouse1 = function(_, state)
        SetShot(car, not state)
    end,
    mine = function(_, state)
        SetMineShot(car, state)
    end,
    next_weapon = function(_, state)
        if not state then
            SetNextWeapon(car)
        end
    end,
    prev_weapon = function(_, state)
        if not state then
            SetPrevWeapon(car)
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
            car, over, held = StringToPointer(name), false, {}
            sentThrottle, sentSteering = 0, 0
        elseif command == "delete_object" then
            car = nil
        elseif command == "game_over" then
            over = true
            SendCommandByName("main", "race_done", "")
        elseif command == "key_action" and car and not over and actions[name] then
            actions[name](name, state == "1")
        end
    end
    if car and not over then
        drive()
    end
    Update()
end
