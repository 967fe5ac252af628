{ Exit, Break and Continue leave a try/finally only through its finally
  part, and a result set before Exit is kept.
  | body
  | finally
  | result 5
  | loop 1
  | finally 1
  | loop 2
  | finally 2
  | done
}
function Leave: Integer;
begin
  Result := 5;
  try
    Log('body');
    Exit;
    Result := 6;
  finally
    Log('finally');
  end;
  Result := 7;
end;

procedure Main;
var
  I: Integer;
begin
  Log('result ' + IntToStr(Leave));
  for I := 1 to 5 do begin
    try
      Log('loop ' + IntToStr(I));
      if I = 1 then Continue;
      if I = 2 then Break;
    finally
      Log('finally ' + IntToStr(I));
    end;
  end;
  Log('done');
end;
