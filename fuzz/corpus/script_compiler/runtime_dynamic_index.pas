{ Reading a dynamic array at its length, and an empty one at 0, raise.
  runtime error 11:3: out of range
}
procedure Main;
var
  A: array of Integer;
  N: Integer;
begin
  SetArrayLength(A, 2);
  A[1] := 5;
  N := A[2];
  Log(IntToStr(N));
end;
