{ A constant cannot be assigned.
  compile error 9:3: Limit
}
const
  Limit = 10;

procedure Main;
begin
  Limit := 11;
end;
