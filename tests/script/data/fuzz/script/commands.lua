local n = 0
while true do
  n = n + 1
  while SetNextCommand(globalObject) do
    local p = { GetCurrentParams(globalObject) }
    table.insert(p, GetCurrentCommand(globalObject))
  end
  SendCommandByName("a", "hello", "1,2")
  if n > 2 then return end
  Update()
end
