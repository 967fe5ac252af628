{ Two statements without a semicolon between them: reported at the second.
  compile error 9:3: ;
}
procedure Main;
var
  A, B: Integer;
begin
  A := 1
  B := 2;
end;
