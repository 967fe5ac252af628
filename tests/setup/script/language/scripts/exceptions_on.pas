{ A handler that names the exception: on E: Exception do, E.Message, the
  message of a runtime error and of a host routine's exception.
  | user: bad input
  | runtime: Division by zero
  | host: Format '%d' invalid or incompatible with argument
}
procedure Main;
var
  Zero: Integer;
begin
  try
    raise Exception.Create('bad input');
  except
    on E: Exception do Log('user: ' + E.Message);
  end;
  Zero := 0;
  try
    Zero := 1 div Zero;
  except
    on E: Exception do Log('runtime: ' + E.Message);
  end;
  try
    Log(Format('%d', ['x']));
  except
    on E: Exception do Log('host: ' + E.Message);
  end;
end;
