-- The system script: makes the menus, shows one at a time (the menu scripts
-- ask with "show"), goes back a menu on Esc (in the main menu Esc leaves),
-- and reports every command it reads but the mouse's many.
local menus = {
    mainmenu = CreateInterface("mainmenu", 0),
    settings = CreateInterface("settings", 0),
    keys = CreateInterface("keys", 0),
}
local parent = { settings = "mainmenu", keys = "settings" }
local quiet = { mouse_move = true, mouse_button_over = true, mouse_window_over = true }
local current = nil
-- While the key dialog waits for a key, Esc is that key, not "back".
local capturing = false

local function show(name)
    if not menus[name] or name == current then
        return
    end
    if current then
        DeactivateInterface(menus[current])
    end
    current = name
    ActivateInterface(menus[name])
    print("main: showing " .. name)
end

local function leave(why)
    print("main: " .. why .. ", leaving")
    KillAllTasks()
end

print("main: started")
PlayMusic("menu.ogg")
show("mainmenu")
while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local params = { GetCurrentParams(globalObject) }
        if not quiet[command] then
            print("main: command " .. tostring(command) .. " " .. table.concat(params, ","))
        end
        if command == "show" then
            show(params[1])
        elseif command == "capture" then
            capturing = params[1] == "1"
        elseif command == "quit" then
            leave("Quit chosen")
        elseif command == "key" and params[1] == "27" and not capturing then
            if current == "mainmenu" then
                leave("Esc typed")
            else
                show(parent[current])
            end
        end
    end
    Update()
end
