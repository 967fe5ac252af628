{ Caught exceptions leave no trace: the same script can raise again later
  and that second one is the one reported.
  | caught 1
  | caught 2
  runtime error 17:9: third
}
procedure Main;
var
  I: Integer;
begin
  for I := 1 to 2 do
    try
      raise Exception.Create('round ' + IntToStr(I));
    except
      Log('caught ' + IntToStr(I));
    end;
  raise Exception.Create('third');
end;
