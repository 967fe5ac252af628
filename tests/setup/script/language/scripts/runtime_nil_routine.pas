{ Calling a procedural variable that holds nil is a script exception.
  | before
  runtime error 14:3: nil
}
type
  TAction = procedure;

procedure Main;
var
  Action: TAction;
begin
  Log('before');
  Action := nil;
  Action;
end;
