{ The same name declared twice in one scope (names are case-insensitive).
  compile error 6:3: Total
}
var
  Total: Integer;
  TOTAL: String;

procedure Main;
begin
end;
