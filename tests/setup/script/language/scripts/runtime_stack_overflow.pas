{ Endless recursion is a script exception, not a crash of the host.
  runtime error 6:13: Out of stack range
}
function Deeper(N: Integer): Integer;
begin
  Result := Deeper(N + 1) + 1;
end;

procedure Main;
begin
  Log(IntToStr(Deeper(0)));
end;
