{ Arrays: a static array with a non-zero low bound and High/Low, a dynamic
  array grown with SetArrayLength and SetLength (new items empty, old ones
  kept), GetArrayLength, arrays of records, a two-dimensional static array,
  static arrays copied on assignment and dynamic ones shared.
  | 5 9 45
  | 0
  | 3 [a][b][]
  | 2 1
  | 7 0
  | 6
  | static copy: 1 99, dynamic shared: 99 99
}
type
  TInts = array of Integer;
  TItem = record
    Name: String;
    Count: Integer;
  end;

var
  Squares: array[5..9] of Integer;

procedure Fill(var A: TInts);
var
  I: Integer;
begin
  for I := 0 to GetArrayLength(A) - 1 do A[I] := I + 1;
end;

procedure Main;
var
  I, Sum: Integer;
  Names: array of String;
  Items: array of TItem;
  Grid: array[0..2, 0..2] of Integer;
  S1, S2: array[0..1] of Integer;
  D1, D2: TInts;
begin
  Sum := 0;
  for I := Low(Squares) to High(Squares) do begin
    Squares[I] := I;
    Sum := Sum + Squares[I];
  end;
  Log(IntToStr(Low(Squares)) + ' ' + IntToStr(High(Squares)) + ' ' + IntToStr(Sum + 10));
  Log(IntToStr(GetArrayLength(Names)));
  SetArrayLength(Names, 2);
  Names[0] := 'a';
  Names[1] := 'b';
  SetLength(Names, 3);
  Log(IntToStr(GetArrayLength(Names)) + ' [' + Names[0] + '][' + Names[1] + '][' + Names[2] + ']');
  SetArrayLength(Items, 2);
  Items[1].Name := 'x';
  Items[1].Count := 1;
  Log(IntToStr(Length(Items)) + ' ' + IntToStr(Items[1].Count));
  Grid[2, 1] := 7;
  Log(IntToStr(Grid[2, 1]) + ' ' + IntToStr(Grid[1, 2]));
  SetArrayLength(D1, 3);
  Fill(D1);
  Log(IntToStr(D1[0] + D1[1] + D1[2]));
  S1[0] := 1;
  S2 := S1;
  S2[0] := 99;
  SetArrayLength(D1, 1);
  D1[0] := 1;
  D2 := D1;
  D2[0] := 99;
  Log('static copy: ' + IntToStr(S1[0]) + ' ' + IntToStr(S2[0]) + ', dynamic shared: ' + IntToStr(D1[0]) + ' ' + IntToStr(D2[0]));
end;
