-- The opponents' cars: each one's model root names this script, so the
-- level announces every opponent it starts with "add_object". Main hears of
-- each one, to keep out of the race those a single race does not want, and
-- so does the player's car, to aim at those in its line of fire.
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        if command == "release_all" then
            return
        elseif command == "add_object" then
            local serial = GetCurrentParams(globalObject)
            SendCommandByName("main", "opponent", serial)
            SendCommandByName("jeep", "opponent", serial)
        end
    end
    Update()
end
