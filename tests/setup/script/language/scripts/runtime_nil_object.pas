{ A method called on a nil object is a script exception, not a host crash.
  | before
  runtime error 12:10: nil
}
var
  Button: TTestButton;

procedure Main;
begin
  Log('before');
  Button := nil;
  Button.Click;
end;
