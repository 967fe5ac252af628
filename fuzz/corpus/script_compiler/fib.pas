{ Recursive Fibonacci: calls, integer arithmetic and comparisons. }
function Fib(N: Integer): Integer;
begin
  if N < 2 then
    Result := N
  else
    Result := Fib(N - 1) + Fib(N - 2);
end;

function Run: Int64;
begin
  Result := Fib(32);
end;
