{ An index past a static array's bounds is a script exception at that
  statement, not a write outside the array; what ran before stays done.
  | before
  runtime error 15:3: out of range
}
var
  A: array[1..3] of Integer;

procedure Main;
var
  I: Integer;
begin
  Log('before');
  I := 4;
  A[I] := 1;
  Log('not here');
end;
