{ A script saved with a UTF-8 byte order mark, as Windows editors save
  one, compiles as if it had none.
  | café
}
procedure Main;
begin
  Log('café');
end;
