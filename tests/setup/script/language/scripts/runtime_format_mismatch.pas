{ Format with fewer arguments than specifiers raises instead of reading a
  missing argument.
  runtime error 7:7: invalid or incompatible with argument
}
procedure Main;
begin
  Log(Format('%d and %d', [1]));
end;
