{ Reading a dynamic array at its length raises: the last item is Length - 1.
  runtime error 11:8: out of range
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
