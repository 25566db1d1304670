-- The main menu: "Settings" opens the settings, "Quit" ends the program.
-- The Up key asks the menu for menu_down and the Down key for menu_up.
local me = nil

while true do
    while SetNextCommand(globalObject) do
        local command = GetCurrentCommand(globalObject)
        local param = GetCurrentParams(globalObject)
        if command == "add_object" then
            me = StringToPointer(param)
        elseif command == "delete_object" then
            me = nil
        elseif me then
            if command == "menu_up" then
                IMenuRight()
            elseif command == "menu_down" then
                IMenuLeft()
            elseif command == "button" and param == "settings" then
                SendCommandByName("main", "show", "settings")
            elseif command == "button" and param == "quit" then
                SendCommandByName("main", "quit", "")
            end
        end
    end
    if me then
        UpdateInterface(me)
    end
    Update()
end
