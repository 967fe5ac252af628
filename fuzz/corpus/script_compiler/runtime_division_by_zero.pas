{ Integer division by zero is a script exception that a handler can catch;
  mod by zero too; uncaught it ends the call with its position.
  | caught div
  runtime error 21:18: division by zero
}
function Divide(A, B: Integer): Integer;
begin
  Result := A div B;
end;

procedure Main;
var
  Zero: Integer;
begin
  Zero := 0;
  try
    Divide(1, Zero);
  except
    Log('caught div');
  end;
  Log(IntToStr(7 mod Zero));
end;
