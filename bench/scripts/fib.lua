-- Recursive Fibonacci: calls, integer arithmetic and comparisons.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function run()
  return fib(32)
end

local start = os.clock()
local result = run()
print(string.format("result %d time %.6f", result, os.clock() - start))
