-- Host calls: a loop that calls string.len (a C function of Lua's library,
-- the nearest thing Lua has to a host routine) on a string argument and adds
-- up its results.
local function run()
  local s = "abcdefgh"
  local total = 0
  local len = string.len
  for i = 1, 4000000 do
    total = total + len(s) + i % 3
  end
  return total
end

local start = os.clock()
local result = run()
print(string.format("result %d time %.6f", result, os.clock() - start))
