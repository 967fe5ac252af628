{ Result exists only in functions.
  compile error 6:3: Result
}
procedure Main;
begin
  Result := 1;
end;
