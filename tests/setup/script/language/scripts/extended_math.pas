{ Extended arithmetic, integer-to-float promotion, / on integers, Round
  (halves to even) and Trunc, FloatToStr and Format with %.2f.
  | 3.5 0.5 2.5
  | 2 4 -2 3 -3
  | 0.1 1E20 1.5
  | 3.14 -0.50 10.00
  | 1.23E+003
}
var
  X, Y: Extended;

procedure Main;
begin
  X := 7 / 2;
  Y := 1 / 2;
  Log(FloatToStr(X) + ' ' + FloatToStr(Y) + ' ' + FloatToStr(X - 1));
  Log(IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Round(-2.5)) + ' ' +
      IntToStr(Trunc(3.99)) + ' ' + IntToStr(Trunc(-3.99)));
  X := 0.1;
  Log(FloatToStr(X) + ' ' + FloatToStr(1E20) + ' ' + FloatToStr(3 * Y));
  Log(Format('%.2f %.2f %.2f', [3.14159, -0.5, 10.0]));
  Log(Format('%.3e', [1234.5]));
end;
