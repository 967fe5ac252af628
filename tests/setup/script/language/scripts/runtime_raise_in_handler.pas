{ An exception raised inside a handler replaces the one being handled, and
  a finally part that raises replaces the exception in flight.
  | handling first
  | finally
  runtime error 18:11: from finally
}
procedure Main;
begin
  try
    try
      raise Exception.Create('first');
    except
      Log('handling first');
      raise Exception.Create('second');
    end;
  finally
    Log('finally');
    raise Exception.Create('from finally');
  end;
end;
