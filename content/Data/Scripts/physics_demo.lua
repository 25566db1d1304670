-- The physics demo: the ground piece is the road of a small scene, and a
-- crate and a barrel drop onto it with physics. They land, come to rest and
-- stay. After three seconds the script notes where each prop is; a second
-- later it reports whether each has stayed there, on the ground, and ends
-- the program. It runs as the system script "main" (see the README).
local ground = LoadRenderObject("ground.rdf", 0)
local props = {
    { name = "crate", object = LoadRenderObject("crate.rdf", 0), x = -1.5, y = 0, z = 4 },
    { name = "barrel", object = LoadRenderObject("barrel.rdf", 0), x = 1.5, y = 0.5, z = 6 },
}

if not CreatePhysicsWorld() then
    print("physics demo: there is no physics world")
end
if not BuildLevelCollision(ground) then
    print("physics demo: the ground gave no collision")
end
for _, prop in ipairs(props) do
    if AddPhysicsObject(prop.object, prop.x, prop.y, prop.z) then
        print(string.format("physics demo: %s dropped from %.1f", prop.name, prop.z))
    else
        print("physics demo: " .. prop.name .. " has no body")
    end
end

local elapsed = 0
local noted, reported = false, false
while true do
    DrawDynamicObject(ground)
    for _, prop in ipairs(props) do
        DrawDynamicObject(prop.object)
    end
    elapsed = elapsed + GetDeltaTime()
    if elapsed >= 3 and not noted then
        for _, prop in ipairs(props) do
            prop.restX, prop.restY, prop.restZ = GetPhysicsBodyPosition(prop.object)
        end
        noted = true
    end
    if elapsed >= 4 and not reported then
        for _, prop in ipairs(props) do
            local x, y, z = GetPhysicsBodyPosition(prop.object)
            if x and prop.restX then
                local moved = math.sqrt((x - prop.restX) ^ 2 + (y - prop.restY) ^ 2 + (z - prop.restZ) ^ 2)
                local floor = GetGroundHeight(x, y, z)
                local resting = moved < 0.002 and math.abs(z - floor) < 0.05
                print(string.format("physics demo: %s at %.3f %.3f %.3f, ground %.3f, moved %.4f in the last second: %s",
                                    prop.name, x, y, z, floor, moved,
                                    resting and "at rest on the ground" or "not at rest"))
            else
                print("physics demo: " .. prop.name .. " has no body")
            end
        end
        reported = true
        KillAllTasks()
    end
    Update()
end
