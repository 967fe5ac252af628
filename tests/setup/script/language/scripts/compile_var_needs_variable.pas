{ A var parameter needs a variable, not a constant or an expression.
  compile error 11:9: variable
}
procedure Twice(var N: Integer);
begin
  N := N * 2;
end;

procedure Main;
begin
  Twice(3 + 4);
end;
