{ A variable of a type nobody declared.
  compile error 5:6: TWidget
}
var
  W: TWidget;

procedure Main;
begin
end;
