-- The shop between the races of a career (gamemenu1024.int). Left, the
-- seven kinds of goods; in the middle, what of the chosen kind the car
-- carries ("Fitted") and what the shop offers at this mission (a second
-- click on the kind turns the page); right, the chosen goods' picture, text
-- and price. Below, the car's three weapon slots: a click chooses the slot
-- a weapon is bought into, sold from or fitted first.
--   Buy: pays the price (less what the goods it replaces fetch) and fits it;
--     a super weapon gains a charge (three at most).
--   Sell: takes the chosen fitted goods (or the chosen slot's weapon) off
--     the car for its price; a super weapon loses a charge.
--   Fit: puts the chosen slot's weapon first (the second equipment first).
--   Ready set-up: the best ready-made set-up the money and the car buy.
-- Every change is committed to the car the race uses. "To the race" asks
-- main for the career's next race, "Back" for the main menu (main saves).
-- The keys move the focus in rows that follow the layout (menu.lua's grid).
local menu = require "menu"
local me = nil

-- The set-up as GetCarInfo gives it: weapons 1-3, equipment 4-5, bumper 6,
-- engine 7, armour 8, super weapon 9 with its charges 10, mine 11.
local kinds = {
    weapon = { names = "GetWeaponNames", info = "GetWeaponInfo", slots = { 1, 2, 3 } },
    mine = { names = "GetMineNames", info = "GetMineInfo", slots = { 11 } },
    super = { names = "GetSuperWeaponNames", info = "GetSuperWeaponInfo", slots = { 9 } },
    bumper = { names = "GetBumperNames", info = "GetBumperInfo", slots = { 6 } },
    equipment = { names = "GetEquipmentNames", info = "GetEquipmentInfo", slots = { 4, 5 } },
    armor = { names = "GetArmorNames", info = "GetArmorInfo", slots = { 8 } },
    engine = { names = "GetEngineNames", info = "GetEngineInfo", slots = { 7 } },
}
local kMaxCharges = 3
local kPage = 6

local kind = "weapon"
local page = 0
local entries = {}
-- The chosen entry: { name, slot (where it is fitted, or nil) }.
local chosen = nil
-- The weapon slot chosen below (1 to 3), or nil.
local weaponSlot = nil
local shownIcon = nil

local function setup()
    return { GetCarInfo() }
end

local function info(name)
    return { _G[kinds[kind].info](name) }
end

-- The price of the goods, 0 for none.
local function price(name)
    if not name or name == "" then
        return 0
    end
    for _, k in pairs(kinds) do
        local record = { _G[k.info](name) }
        if record[2] then
            return record[2]
        end
    end
    return 0
end

local function showMoney(amount)
    SetText(me, "money", string.format("%d", math.floor((amount or GetMoney()) + 0.5)))
end

local function notice(key)
    SetTextString(me, "notice", key or "blank")
end

local function showSlots(car)
    for i = 1, 3 do
        SetTextString(me, "slot" .. i .. "_name", car[i] ~= "" and car[i] or "none")
    end
end

-- The kind's fitted goods first, then what the shop offers.
local function listEntries(car)
    local list = {}
    for _, slot in ipairs(kinds[kind].slots) do
        if car[slot] ~= "" then
            table.insert(list, { name = car[slot], slot = slot })
        end
    end
    local count, names = _G[kinds[kind].names]()
    for i = 1, count or 0 do
        table.insert(list, { name = names[i] })
    end
    return list
end

local function showIcon(name)
    if shownIcon then
        SetWindowVisible(me, shownIcon, false)
    end
    shownIcon = name
    if name then
        SetWindowVisible(me, name, true)
    end
end

local function choose(entry)
    chosen = entry
    if not entry then
        showIcon(nil)
        SetText(me, "desc", "")
        SetText(me, "price", "")
        return
    end
    local record = info(entry.name)
    showIcon(entry.name)
    SetText(me, "desc", record[table.getn(record) - 1] or "")
    SetText(me, "price", string.format("%d", record[2] or 0))
end

local function refresh()
    local car = setup()
    entries = listEntries(car)
    if page * kPage >= table.getn(entries) then
        page = 0
    end
    for i = 1, kPage do
        local entry = entries[page * kPage + i]
        menu.ShowButton(me, "goods" .. i, entry ~= nil)
        if entry then
            local record = info(entry.name)
            SetText(me, "goods" .. i .. "_name", record[1] or entry.name)
            if entry.slot then
                SetTextString(me, "goods" .. i .. "_price", "shop_fitted")
            else
                SetText(me, "goods" .. i .. "_price", string.format("%d", record[2] or 0))
            end
        else
            SetText(me, "goods" .. i .. "_name", "")
            SetText(me, "goods" .. i .. "_price", "")
        end
    end
    showSlots(car)
    showMoney()
    UpdateInterfaceBuffers(me)
end

local function commit(car, what)
    SetCarInfo(unpack(car))
    CommitCarSettings()
    print(string.format("shop: %s, money %d, set-up %s", what, math.floor(GetMoney() + 0.5),
                        table.concat(car, ";")))
end

-- The slot a bought goods goes into, or nil when there is no room.
local function targetSlot(car)
    local slots = kinds[kind].slots
    if kind == "weapon" and weaponSlot then
        return weaponSlot
    end
    for _, slot in ipairs(slots) do
        if car[slot] == "" then
            return slot
        end
    end
    if table.getn(slots) == 1 then
        return slots[1]
    end
    return nil
end

local function buy()
    if not chosen or chosen.slot then
        return notice("shop_pick")
    end
    local car = setup()
    local slot = targetSlot(car)
    if not slot then
        return notice("shop_no_room")
    end
    local cost = price(chosen.name)
    if kind == "super" and car[9] == chosen.name then
        if car[10] >= kMaxCharges then
            return notice("shop_no_room")
        end
    else
        -- What the goods replaces is taken back at its price.
        local charges = kind == "super" and car[10] or 1
        cost = cost - price(car[slot]) * charges
    end
    if cost > GetMoney() + 0.001 then
        return notice("shop_not_enough")
    end
    SetMoney(GetMoney() - cost)
    if kind == "super" then
        car[10] = car[9] == chosen.name and car[10] + 1 or 1
    end
    car[slot] = chosen.name
    commit(car, "bought " .. chosen.name)
    notice("shop_fitted")
    choose(nil)
    refresh()
end

local function sell()
    local car = setup()
    local slot = chosen and chosen.slot
    if not slot and kind == "weapon" and weaponSlot and car[weaponSlot] ~= "" then
        slot = weaponSlot
    end
    if not slot then
        return notice("shop_nothing")
    end
    local name = car[slot]
    SetMoney(GetMoney() + price(name))
    if slot == 9 and car[10] > 1 then
        car[10] = car[10] - 1
    else
        car[slot] = ""
        if slot == 9 then
            car[10] = 0
        end
    end
    commit(car, "sold " .. name)
    notice("shop_sold")
    choose(nil)
    refresh()
end

local function fit()
    local car = setup()
    if kind == "equipment" then
        car[4], car[5] = car[5], car[4]
    elseif weaponSlot and car[weaponSlot] ~= "" then
        car[1], car[weaponSlot] = car[weaponSlot], car[1]
    else
        return notice("shop_pick")
    end
    commit(car, "fitted")
    notice("shop_fitted")
    refresh()
end

local function preset()
    local before, money = table.concat(setup(), ";"), GetMoney()
    AutoSetting()
    local car = setup()
    if table.concat(car, ";") == before and GetMoney() == money then
        return notice("shop_no_preset")
    end
    commit(car, "ready set-up")
    notice("shop_fitted")
    choose(nil)
    refresh()
end

local buttons = {
    buy = buy,
    sell = sell,
    fit = fit,
    preset = preset,
    race = function() SendCommandByName("main", "career_race", "") end,
    back = function() SendCommandByName("main", "shop_leave", "") end,
}

-- The rows of the keys' focus, as the layout stands: each kind beside the
-- goods at its height, Buy and Sell beside Armour, Fit and Preset beside
-- Engines, the three weapon slots, then Back and To the race.
local kindRows = { "weapon", "mine", "super", "bumper", "equipment", "armor", "engine" }

local function rows()
    local list = {}
    for i, name in ipairs(kindRows) do
        list[i] = { "kind_" .. name }
        if i <= kPage and entries[page * kPage + i] then
            table.insert(list[i], "goods" .. i)
        end
    end
    table.insert(list[6], "buy")
    table.insert(list[6], "sell")
    table.insert(list[7], "fit")
    table.insert(list[7], "preset")
    table.insert(list, { "slot1", "slot2", "slot3" })
    table.insert(list, { "back", "race" })
    return list
end

menu.Run({
    rows = rows,
    shown = function(interface)
        me = interface
        weaponSlot, page = nil, 0
        choose(nil)
        notice(nil)
        refresh()
    end,
    command = function(_, command, param)
        if command == "open" then
            SetText(me, "mission", param or "")
        elseif command == "notice" then
            notice(param)
        elseif command == "change_money" or command == "set_money" then
            if me then
                showMoney(tonumber(param))
            end
            return me ~= nil
        elseif command ~= "button" then
            return false
        elseif buttons[param] then
            buttons[param]()
        else
            local _, _, newKind = string.find(param, "^kind_(%a+)$")
            local _, _, goods = string.find(param, "^goods(%d)$")
            local _, _, slot = string.find(param, "^slot(%d)$")
            if newKind and kinds[newKind] then
                page = newKind == kind and page + 1 or 0
                kind = newKind
                choose(nil)
                notice(nil)
                refresh()
            elseif goods then
                choose(entries[page * kPage + tonumber(goods)])
                notice(nil)
                UpdateInterfaceBuffers(me)
            elseif slot then
                weaponSlot = tonumber(slot)
                kind = "weapon"
                local car = setup()
                choose(car[weaponSlot] ~= "" and { name = car[weaponSlot], slot = weaponSlot } or nil)
                notice(nil)
                refresh()
            end
        end
        return true
    end,
})
