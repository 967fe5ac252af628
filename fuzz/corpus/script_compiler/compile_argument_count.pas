{ A host routine called with too few arguments.
  compile error 6:7: argument
}
procedure Main;
begin
  Log(Copy('abc', 1));
end;
