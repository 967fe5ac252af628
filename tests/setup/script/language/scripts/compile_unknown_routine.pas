{ A call of a routine that neither the script nor the host declares.
  compile error 7:3: FrobnicateAll
}
procedure Main;
begin
  Log('start');
  FrobnicateAll(3);
end;
