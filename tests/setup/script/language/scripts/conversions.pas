{ Number texts: IntToStr, StrToInt (decimal, hexadecimal, blanks and sign),
  StrToIntDef, Int64ToStr, StrToInt64, and a bad number caught as an
  exception.
  | -42 255 12 -7
  | 99 5
  | 123456789012 -9223372036854775808
  | caught
  | caught 64
}
procedure Main;
begin
  Log(IntToStr(-42) + ' ' + IntToStr(StrToInt('$FF')) + ' ' + IntToStr(StrToInt(' 12')) + ' ' + IntToStr(StrToInt('-7')));
  Log(IntToStr(StrToIntDef('12x', 99)) + ' ' + IntToStr(StrToIntDef('5', 99)));
  Log(Int64ToStr(StrToInt64('123456789012')) + ' ' + Int64ToStr(StrToInt64('-9223372036854775808')));
  try
    StrToInt('4294967296');
    Log('not caught');
  except
    Log('caught');
  end;
  try
    StrToInt64('9223372036854775808');
  except
    Log('caught 64');
  end;
end;
