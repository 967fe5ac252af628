{ The condition of an if must be Boolean.
  compile error 9:6: Boolean
}
procedure Main;
var
  N: Integer;
begin
  N := 1;
  if N then Log('x');
end;
