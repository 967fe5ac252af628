{ Records: fields, nested records, assignment copies the whole value (also
  when passed by value), var parameters change the caller's record, and
  with opens a record's fields.
  | Ada 36 (1, 2)
  | copy: Bob 36, original: Ada
  | moved: (11, 22)
  | with: Cy 40 (5, 6)
}
type
  TPoint = record
    X, Y: Integer;
  end;
  TPerson = record
    Name: String;
    Age: Integer;
    Home: TPoint;
  end;

procedure Move(var P: TPoint; DX, DY: Integer);
begin
  P.X := P.X + DX;
  P.Y := P.Y + DY;
end;

procedure Spoil(P: TPerson);
begin
  P.Name := 'spoiled';
end;

function PointText(const P: TPoint): String;
begin
  Result := '(' + IntToStr(P.X) + ', ' + IntToStr(P.Y) + ')';
end;

procedure Main;
var
  A, B: TPerson;
begin
  A.Name := 'Ada';
  A.Age := 36;
  A.Home.X := 1;
  A.Home.Y := 2;
  Log(A.Name + ' ' + IntToStr(A.Age) + ' ' + PointText(A.Home));
  B := A;
  B.Name := 'Bob';
  Spoil(A);
  Log('copy: ' + B.Name + ' ' + IntToStr(B.Age) + ', original: ' + A.Name);
  Move(A.Home, 10, 20);
  Log('moved: ' + PointText(A.Home));
  with B do begin
    Name := 'Cy';
    Age := 40;
    with Home do begin X := 5; Y := 6; end;
  end;
  Log('with: ' + B.Name + ' ' + IntToStr(B.Age) + ' ' + PointText(B.Home));
end;
