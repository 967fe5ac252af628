{ An uncaught raise ends the call with the script's own message, class and
  position; the finally parts on the way out run first, innermost first.
  | inner finally
  | outer finally
  runtime error 11:11: disk is full
  exception Exception
}
procedure Save;
begin
  try
    raise Exception.Create('disk is full');
  finally
    Log('inner finally');
  end;
end;

procedure Main;
begin
  try
    Save;
  finally
    Log('outer finally');
  end;
  Log('not here');
end;
