-- The system script: reads its commands every pass, reports them, and ends
-- the program after a few seconds, or at once when Esc is typed.
local elapsed = 0
local limit = 5

print("main: started")
PlayMusic("menu.ogg")
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local params = { GetCurrentParams(globalObject) }
        print("main: command " .. tostring(command) .. " " .. table.concat(params, ","))
        if command == "key" and params[1] == "27" then
            print("main: Esc typed, leaving")
            KillAllTasks()
        end
    end
    elapsed = elapsed + GetDeltaTime()
    if elapsed >= limit then
        print("main: time is up, leaving")
        KillAllTasks()
    end
    Update()
end
