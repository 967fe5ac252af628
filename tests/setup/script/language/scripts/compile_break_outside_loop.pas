{ Break outside any loop.
  compile error 7:3: Break
}
procedure Main;
begin
  Log('x');
  Break;
end;
