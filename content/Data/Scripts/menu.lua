-- What every menu script shares (each loads it with require "menu"): the
-- menu learns its interface from "add_object", draws it in every pass while
-- it is shown, and moves the focus on the menu keys (the Up key asks for
-- menu_down, Down for menu_up). Every other command reaches the menu's own
-- handlers while it is shown. The menu ends with the program (release_all).
local menu = {}

-- The button of the shown menu under the mouse or with the keyboard focus
-- (the one Enter presses), "" for none.
menu.focused = ""

-- handlers (each optional):
--   shown(me), hidden(me): the interface came on or went off the screen;
--   command(me, command, param, params): a command while shown (param is
--     its first parameter, params all of them); true when it took the
--     command, so the focus keys too can be taken;
--   passed(me): the pass's commands are read.
function menu.Run(handlers)
    local me, shown = nil, false
    while true do
        while SetNextCommand(globalObject) do
            local command = GetCurrentCommand(globalObject)
            local params = { GetCurrentParams(globalObject) }
            local param = params[1]
            if command == "release_all" then
                return
            elseif command == "add_object" then
                me, shown, menu.focused = StringToPointer(param), true, ""
                if handlers.shown then handlers.shown(me) end
            elseif command == "delete_object" then
                shown = false
                if handlers.hidden then handlers.hidden(me) end
            elseif command == "mouse_button_over" then
                if shown then menu.focused = param end
            elseif command == "mouse_button_out" then
                if param == menu.focused then menu.focused = "" end
            elseif shown and not (handlers.command and handlers.command(me, command, param, params)) then
                if command == "menu_up" then
                    IMenuRight()
                elseif command == "menu_down" then
                    IMenuLeft()
                end
            end
        end
        if handlers.passed then handlers.passed(me) end
        if shown then
            UpdateInterface(me)
        end
        Update()
    end
end

return menu
