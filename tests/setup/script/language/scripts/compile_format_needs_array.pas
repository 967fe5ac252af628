{ Format's second parameter is an array of const; a plain value is refused.
  compile error 6:20: type
}
procedure Main;
begin
  Log(Format('%d', 5));
end;
