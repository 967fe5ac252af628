{ Exceptions: try/finally runs on the way out, before the handler outside;
  nested handlers; "raise;" passes the exception on; an exception of a host
  routine is caught like the script's own; GetExceptionMessage outside a
  handler; execution goes on after a handler.
  | try
  | finally 1
  | caught: first
  | inner finally
  | outer caught: second
  | reraised: third
  | host: '12a' is not a valid integer value
  | (There is no current exception)
  | after
}
procedure Fail(const Msg: String);
begin
  raise Exception.Create(Msg);
end;

procedure Main;
begin
  try
    try
      Log('try');
      Fail('first');
      Log('not here');
    finally
      Log('finally 1');
    end;
  except
    Log('caught: ' + GetExceptionMessage);
  end;
  try
    try
      Fail('second');
    finally
      Log('inner finally');
    end;
  except
    Log('outer caught: ' + GetExceptionMessage);
  end;
  try
    try
      Fail('third');
    except
      raise;
    end;
  except
    Log('reraised: ' + GetExceptionMessage);
  end;
  try
    StrToInt('12a');
  except
    Log('host: ' + GetExceptionMessage);
  end;
  Log(GetExceptionMessage);
  Log('after');
end;
