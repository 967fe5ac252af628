-- Array sort: 200000 pseudo-random integers (Park-Miller) sorted by a
-- quicksort written in Lua (not table.sort, which is C), then checked.
-- The array is 0-based like the Pascal one.
local function quicksort(a, lo, hi)
  while lo < hi do
    local i, j = lo, hi
    local pivot = a[(lo + hi) // 2]
    repeat
      while a[i] < pivot do i = i + 1 end
      while a[j] > pivot do j = j - 1 end
      if i <= j then
        a[i], a[j] = a[j], a[i]
        i = i + 1
        j = j - 1
      end
    until i > j
    if j - lo < hi - i then
      quicksort(a, lo, j)
      lo = i
    else
      quicksort(a, i, hi)
      hi = j
    end
  end
end

local function run()
  local n = 200000
  local a = {}
  local seed = 42
  for i = 0, n - 1 do
    seed = (seed * 16807) % 2147483647
    a[i] = seed % 1000000
  end
  quicksort(a, 0, n - 1)
  local check = 0
  for i = 1, n - 1 do
    if a[i - 1] > a[i] then return -1 end
    check = check + a[i] % 7
  end
  return check + a[0] + a[n - 1]
end

local start = os.clock()
local result = run()
print(string.format("result %d time %.6f", result, os.clock() - start))
