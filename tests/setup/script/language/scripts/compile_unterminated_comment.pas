{ A comment that is never closed is reported where it starts.
  compile error 6:3: comment
}
procedure Main;
begin
  { never closed
  Log('x');
end;
