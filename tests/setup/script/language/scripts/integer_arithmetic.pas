{ Integer, Int64 and Cardinal arithmetic: precedence, div and mod with
  negative operands (truncating, as Delphi), shifts, bit operators, and
  Int64 values beyond 32 bits.
  | 14 20 2
  | -3 -1 3 -1
  | 256 4 6 5 3
  | -5 -6
  | 8589934592 -8589934592
  | 4294967295
  | 9223372036854775807
  | 7 2 1
}
var
  I, J: Integer;
  Big: Int64;
  U: Cardinal;

procedure Main;
begin
  I := 2 + 3 * 4;
  J := (2 + 3) * 4;
  Log(IntToStr(I) + ' ' + IntToStr(J) + ' ' + IntToStr(14 div 5));
  Log(IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2) + ' ' + IntToStr(7 div 2) + ' ' + IntToStr(-1 mod 3));
  Log(IntToStr(1 shl 8) + ' ' + IntToStr(64 shr 4) + ' ' + IntToStr(12 and 6 or 2) + ' ' + IntToStr(6 xor 3) + ' ' + IntToStr(not (-4)));
  I := 5;
  Log(IntToStr(-I) + ' ' + IntToStr(not I));
  Big := 1;
  Big := Big shl 33;
  Log(Int64ToStr(Big) + ' ' + Int64ToStr(-Big));
  U := 4294967295;
  Log(Int64ToStr(U));
  Big := 9223372036854775807;
  Log(Int64ToStr(Big));
  I := 7; J := 2;
  Inc(J, 0);
  Log(IntToStr(I) + ' ' + IntToStr(J) + ' ' + IntToStr(Ord(I > J)));
end;
