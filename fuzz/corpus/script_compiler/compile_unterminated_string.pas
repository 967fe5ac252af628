{ A string literal that runs to the end of its line.
  compile error 6:7: Unterminated string
}
procedure Main;
begin
  Log('no end);
end;
