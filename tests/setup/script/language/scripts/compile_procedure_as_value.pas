{ A procedure has no value to assign.
  compile error 12:8: value
}
procedure Nothing;
begin
end;

procedure Main;
var
  N: Integer;
begin
  N := Nothing;
end;
