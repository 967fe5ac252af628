{ A constant cannot be assigned.
  compile error 9:12: cannot be assigned
}
const
  Limit = 10;

procedure Main;
begin
  Limit := 11;
end;
