{ A record field that the record does not have.
  compile error 14:5: Z
}
type
  TPoint = record
    X, Y: Integer;
  end;

procedure Main;
var
  P: TPoint;
begin
  P.X := 1;
  P.Z := 2;
end;
