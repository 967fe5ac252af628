{ A character that is no part of the language.
  compile error 8:10: ?
}
procedure Main;
var
  N: Integer;
begin
  N := 1 ? 2;
end;
