local s = ('1'):rep(1e5)
local t = {}
for i = 1, 64 do t[i + 0.5] = i end
local gen = coroutine.wrap(function(a, ...)
  local x
  for i = 1, 20 do x = s + 0 x = s .. s x = #t t[i + 0.5] = nil t[i + 100.5] = i end
  local b = coroutine.yield(a, ...)
  return b, select('#', ...)
end)
print(gen(1, 2, 3))
print(pcall(gen, 4))
print(pcall(gen))
local co = coroutine.create(function(...) return coroutine.resume(coroutine.running(), ...) end)
print(coroutine.resume(co, 1, nil, 3))
print(coroutine.resume(co))
print(pcall(coroutine.resume, 5))
print(coroutine.resume(coroutine.create(function() error({}) end)))
