{ A string assigned to an integer is a type error at the value.
  compile error 8:8: type
}
procedure Main;
var
  N: Integer;
begin
  N := 'text';
end;
