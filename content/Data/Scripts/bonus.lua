-- The pick-ups: every pick-up model's root names this script, so each one
-- the level activates announces itself with "add_object" and goes with
-- "delete_object". The script keeps the game's list of pick-ups on the
-- track in step (the race itself knows a pick-up by its name).
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local serial = GetCurrentParams(globalObject)
        if command == "release_all" then
            return
        elseif command == "add_object" then
            AddBonus(StringToPointer(serial), 0)
        elseif command == "delete_object" then
            EraseBonus(StringToPointer(serial))
        end
    end
    Update()
end
