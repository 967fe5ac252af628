{ A host routine called with too few arguments.
  compile error 6:20: Not enough actual parameters
}
procedure Main;
begin
  Log(Copy('abc', 1));
end;
