-- The opponents' cars: each one's model root names this script, so the
-- level announces every opponent it starts with "add_object". Main hears of
-- each one, to keep out of the race those a single race does not want.
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        if command == "release_all" then
            return
        elseif command == "add_object" then
            SendCommandByName("main", "opponent", GetCurrentParams(globalObject))
        end
    end
    Update()
end
