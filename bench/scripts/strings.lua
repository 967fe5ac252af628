-- String building: append number texts and separators (through a buffer
-- table, Lua's way of building a long string), then walk the string
-- character by character and cut pieces out of it with sub and find.
local function run()
  local parts = {}
  for i = 1, 200000 do
    parts[#parts + 1] = tostring(i % 1000)
    parts[#parts + 1] = ","
  end
  local s = table.concat(parts)
  local commas = 0
  local byte = string.byte
  for i = 1, #s do
    if byte(s, i) == 44 then commas = commas + 1 end
  end
  local found = 0
  for i = 1, 20000 do
    local piece = string.sub(s, i * 7, i * 7 + 4)
    local at = string.find(piece, ",", 1, true)
    if at then found = found + at end
  end
  return #s + commas + found
end

local start = os.clock()
local result = run()
print(string.format("result %d time %.6f", result, os.clock() - start))
