-- What every menu script shares (each loads it with require "menu"): the
-- menu learns its interface from "add_object", draws it in every pass while
-- it is shown, and moves the focus on the menu keys (the Up key asks for
-- menu_down, Down for menu_up). Every other command reaches the menu's own
-- handlers while it is shown. The menu ends with the program (release_all).
--
-- A row of a value is a minus button "<row>_down" and a plus button
-- "<row>_up" beside it. Up and Down move from row to row: the focus passes
-- over the row's other button, and coming up into a row it lands on the
-- minus. Left and Right on a row press its minus and plus (the menu's
-- handler hears "button" with that name, as from a click).
local menu = {}

-- The button of the shown menu under the mouse or with the keyboard focus
-- (the one Enter presses), "" for none.
menu.focused = ""

-- "laps_down" -> "laps", "down"; nil for a button of no row.
function menu.RowOf(button)
    local _, _, row, way = string.find(button or "", "^(%a+)_(%a+)$")
    if way == "down" or way == "up" then
        return row, way
    end
end

-- A focus move by key under way: the step (IMenuRight or IMenuLeft), the
-- row it left and the extra steps taken; a row has two buttons, so three
-- extra steps at most reach the next row's minus.
local moving = nil
local kMostExtraSteps = 3

local function startMove(step)
    moving = { step = step, from = menu.RowOf(menu.focused), extra = 0 }
    step()
end

-- The move's step landed on the button: on in the same direction while it
-- is still in the row it left, or (going up) on the plus of the next row.
local function settle(button)
    local row, way = menu.RowOf(button)
    if moving.extra < kMostExtraSteps and row and (row == moving.from or (moving.step == IMenuLeft and way == "up")) then
        moving.extra = moving.extra + 1
        moving.step()
    else
        moving = nil
    end
end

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
                if shown then
                    menu.focused = param
                    if moving then settle(param) end
                end
            elseif command == "mouse_button_out" then
                if param == menu.focused then menu.focused = "" end
            elseif shown and (command == "menu_left" or command == "menu_right") and menu.RowOf(menu.focused) then
                local row = menu.RowOf(menu.focused)
                local button = row .. (command == "menu_left" and "_down" or "_up")
                if handlers.command then handlers.command(me, "button", button, { button }) end
            elseif shown and not (handlers.command and handlers.command(me, command, param, params)) then
                if command == "menu_up" then
                    startMove(IMenuRight)
                elseif command == "menu_down" then
                    startMove(IMenuLeft)
                end
            end
        end
        moving = nil
        if handlers.passed then handlers.passed(me) end
        if shown then
            UpdateInterface(me)
        end
        Update()
    end
end

return menu
