{ A misspelt variable is reported at the name.
  compile error 9:3: Unknown identifier 'Cuont'
}
procedure Main;
var
  Count: Integer;
begin
  Count := 1;
  Cuont := 2;
end;
