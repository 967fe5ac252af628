{ A host routine's exception that the script does not catch ends the call
  with the routine's message and the position of the call.
  runtime error 10:8: is not a valid integer value
}
procedure Main;
var
  N: Integer;
begin
  N := 1;
  N := StrToInt('one');
  Log(IntToStr(N));
end;
