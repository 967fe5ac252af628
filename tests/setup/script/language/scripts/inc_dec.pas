{ The intrinsics Inc and Dec with and without a step on integers, Int64
  and chars, Abs on integers and floats, Succ/Pred on integers and chars.
  | 6 4 15 -5
  | 4294967301
  | b y
  | 5 2.5 7
  | 11 9 d
}
procedure Main;
var
  I, J: Integer;
  Big: Int64;
  C, D: Char;
begin
  I := 5; Inc(I); J := 5; Dec(J);
  Log(IntToStr(I) + ' ' + IntToStr(J) + ' ' + IntToStr(J + 11) + ' ' + IntToStr(J - 9));
  Big := 4294967295;
  Inc(Big, 6);
  Log(Int64ToStr(Big));
  C := 'a'; Inc(C); D := 'z'; Dec(D);
  Log(C + ' ' + D);
  Log(IntToStr(Abs(-5)) + ' ' + FloatToStr(Abs(-2.5)) + ' ' + IntToStr(Abs(7)));
  Log(IntToStr(Succ(10)) + ' ' + IntToStr(Pred(10)) + ' ' + Succ('c'));
end;
