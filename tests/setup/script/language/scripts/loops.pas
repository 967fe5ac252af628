{ Loops: for up and down (the bounds read once), an empty range, while,
  repeat, Break and Continue in each kind, and nested loops where Break
  leaves only the inner one.
  | 1 2 3
  | 3 2 1
  | empty
  | 1 3 5
  | 10 5
  | 1 2 4
  | 0 1 2
  | 11 12 21 22 31 32
}
procedure Main;
var
  I, J, N: Integer;
  S: String;
begin
  S := '';
  for I := 1 to 3 do S := S + IntToStr(I) + ' ';
  Log(Copy(S, 1, Length(S) - 1));
  S := '';
  N := 3;
  for I := N downto 1 do begin S := S + IntToStr(I) + ' '; N := 0; end;
  Log(Copy(S, 1, Length(S) - 1));
  S := 'empty';
  for I := 5 to 4 do S := 'ran';
  Log(S);
  S := '';
  I := 0;
  while I < 6 do begin
    Inc(I);
    if I mod 2 = 0 then Continue;
    S := S + IntToStr(I) + ' ';
  end;
  Log(Copy(S, 1, Length(S) - 1));
  I := 10;
  repeat
    Dec(I);
    if I = 5 then Break;
  until I = 0;
  Log('10 ' + IntToStr(I));
  S := '';
  I := 0;
  repeat
    Inc(I);
    if I = 3 then Continue;
    S := S + IntToStr(I) + ' ';
  until I >= 4;
  Log(Copy(S, 1, Length(S) - 1));
  S := '';
  for I := 0 to 100 do begin
    if I > 2 then Break;
    S := S + IntToStr(I) + ' ';
  end;
  Log(Copy(S, 1, Length(S) - 1));
  S := '';
  for I := 1 to 3 do
    for J := 1 to 5 do begin
      if J > 2 then Break;
      S := S + IntToStr(I * 10 + J) + ' ';
    end;
  Log(Copy(S, 1, Length(S) - 1));
end;
