#pragma once
// The race harness's scripts beside main (the whole-game race tests and the
// race loop benchmark use the same): the script list, the race display that
// says every command but the arrows' of every frame, the player's car that
// hands main the car ("car") and the race's end ("race_done"), and the
// pick-ups that keep the game's list of them.

inline constexpr const char* kRaceScriptList = "main t_system main action_listener level interface\r\n"
                                               "game_interface t_interface interface\r\n"
                                               "jeep t_level\r\n"
                                               "bonus t_level\r\n";

// The race display: says every command but the arrows' of every frame.
inline constexpr const char* kRaceDisplayScript = R"(
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        if command ~= "update_arrows" then
            print("hud: " .. command .. " " .. table.concat({ GetCurrentParams(globalObject) }, ","))
        end
    end
    Update()
end
)";

// The player's car: hands main the car and the race's end.
inline constexpr const char* kRaceCarScript = R"(
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local serial = GetCurrentParams(globalObject)
        if command ~= "update_arrows" then
            print("jeep: " .. command)
        end
        if command == "add_object" then
            SendCommandByName("main", "car", serial)
        elseif command == "game_over" then
            SendCommandByName("main", "race_done", "")
        end
    end
    Update()
end
)";

// The pick-ups keep the game's list of them.
inline constexpr const char* kRaceBonusScript = R"(
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local serial = GetCurrentParams(globalObject)
        if command == "add_object" then
            AddBonus(StringToPointer(serial), 0)
        elseif command == "delete_object" then
            EraseBonus(StringToPointer(serial))
        end
    end
    Update()
end
)";
