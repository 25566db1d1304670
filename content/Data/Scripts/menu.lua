-- What every menu script shares (each loads it with require "menu"): the
-- menu learns its interface from "add_object", draws it in every pass while
-- it is shown, and moves the focus on the menu keys (the Up key asks for
-- menu_down, Down for menu_up). Every other command reaches the menu's own
-- handlers while it is shown. The menu ends with the program (release_all).
--
-- A menu opens with the focus on its first button (the first row), so the
-- first key already acts there.
--
-- The focus walks the buttons in the layout's order. A row of a value is a
-- minus button "<row>_down" and a plus button "<row>_up" beside it. Up and
-- Down move from row to row: the focus passes over the row's other button,
-- and coming up into a row it lands on the minus. Left and Right on a row
-- press its minus and plus (the menu's handler hears "button" with that
-- name, as from a click).
--
-- A menu laid out in a grid names its rows instead (handlers.rows): Up and
-- Down go to the row above or below, onto its button nearest across to the
-- focused one, Left and Right along the row, and past its end to the
-- nearest row with a button further that way; the edges hold the focus.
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

-- The buttons' visibility as the menus set it: showing a button again would
-- drop its focus look, so only a change reaches the interface, and a button
-- that hides with the focus gives the focus up, so Enter cannot press it.
local visible = {}

function menu.ShowButton(me, name, show)
    local key = tostring(me) .. "/" .. name
    if visible[key] == show then
        return
    end
    if not show and menu.focused == name then
        DeselectCurrentButton(me)
    end
    visible[key] = show
    SetWindowVisible(me, name, show)
end

-- A focus move by key under way: the step (IMenuRight or IMenuLeft) taken
-- until a button it lands on is accepted, at most a number of extra steps.
local moving = nil

local function walk(step, accept, most)
    moving = { step = step, accept = accept, extra = 0, most = most }
    step()
end

-- The walk's step landed on the button: on in the same direction until it
-- is one the walk looks for.
local function settle(button)
    if moving.extra < moving.most and not moving.accept(button) then
        moving.extra = moving.extra + 1
        moving.step()
    else
        moving = nil
    end
end

-- By the layout's order: the next button of another row; a row has two
-- buttons, so three extra steps at most reach the next row's minus.
local kMostRowSteps = 3

local function walkRows(step)
    local from = menu.RowOf(menu.focused)
    walk(step, function(button)
        local row, way = menu.RowOf(button)
        return not (row and (row == from or (step == IMenuLeft and way == "up")))
    end, kMostRowSteps)
end

-- In a grid the walk goes round the whole layout at most: more buttons than
-- any menu has.
local kMostGridSteps = 64

local function walkTo(step, target)
    if target and target ~= menu.focused then
        walk(step, function(button) return button == target end, kMostGridSteps)
    end
end

-- The row and the place in it of the button among the rows, or nil.
local function find(rows, button)
    for r, row in ipairs(rows) do
        for c, name in ipairs(row) do
            if name == button then
                return r, c
            end
        end
    end
end

-- The button of the row whose left edge stands nearest across to x.
local function nearest(me, row, x)
    local best, distance = nil, nil
    for _, name in ipairs(row) do
        local d = math.abs(GetWindowPosition(me, name) - x)
        if not distance or d < distance then
            best, distance = name, d
        end
    end
    return best
end

-- The grid's move for the command: the button it goes to, and the step
-- that walks there. Without a focus it goes to the first button.
local function gridMove(me, rows, command)
    local r, c = find(rows, menu.focused)
    if not r then
        return rows[1] and rows[1][1], IMenuRight
    end
    local row = rows[r]
    if command == "menu_left" or command == "menu_right" then
        local way, step = command == "menu_left" and -1 or 1, command == "menu_left" and IMenuLeft or IMenuRight
        if row[c + way] then
            return row[c + way], step
        end
        -- At the row's end: the nearest row, above first, with a button
        -- further that way (a kind of the shop beside no goods of its own).
        local x = GetWindowPosition(me, menu.focused)
        for d = 1, table.getn(rows) do
            for _, other in ipairs({ rows[r - d] or {}, rows[r + d] or {} }) do
                local beyond = {}
                for _, name in ipairs(other) do
                    if (GetWindowPosition(me, name) - x) * way > 0 then
                        table.insert(beyond, name)
                    end
                end
                if beyond[1] then
                    return nearest(me, beyond, x), step
                end
            end
        end
        return nil
    end
    -- menu_up is the Down key's: the row below.
    local next = rows[command == "menu_up" and r + 1 or r - 1]
    if not next or not next[1] then
        return nil
    end
    return nearest(me, next, GetWindowPosition(me, menu.focused)), command == "menu_up" and IMenuRight or IMenuLeft
end

local steps = { menu_up = true, menu_down = true, menu_left = true, menu_right = true }

-- handlers (each optional):
--   shown(me), hidden(me): the interface came on or went off the screen;
--   command(me, command, param, params): a command while shown (param is
--     its first parameter, params all of them); true when it took the
--     command, so the focus keys too can be taken;
--   passed(me): the pass's commands are read;
--   rows(me): the rows of a grid, top to bottom, each a list of the names
--     of its buttons that can take the focus, left to right.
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
                -- The mouse may have given a button the focus as the menu came on.
                DeselectCurrentButton(me)
                menu.focused = ""
                if handlers.rows then
                    local first = handlers.rows(me)[1]
                    walkTo(IMenuRight, first and first[1])
                else
                    IMenuRight()
                end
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
            elseif shown and handlers.rows and steps[command] then
                local target, step = gridMove(me, handlers.rows(me), command)
                walkTo(step, target)
            elseif shown and (command == "menu_left" or command == "menu_right") and menu.RowOf(menu.focused) then
                local row = menu.RowOf(menu.focused)
                local button = row .. (command == "menu_left" and "_down" or "_up")
                if handlers.command then handlers.command(me, "button", button, { button }) end
            elseif shown and not (handlers.command and handlers.command(me, command, param, params)) then
                if command == "menu_up" then
                    walkRows(IMenuRight)
                elseif command == "menu_down" then
                    walkRows(IMenuLeft)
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
