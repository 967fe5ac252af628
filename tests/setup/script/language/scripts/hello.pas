{ The smallest program: constants, a global variable, string concatenation
  and Log from Main.
  | Hello, World
  | 3 letters: abc
}
const
  Greeting = 'Hello';
  Letters = 'abc';
var
  Target: String;

procedure Main;
begin
  Target := 'World';
  Log(Greeting + ', ' + Target);
  Log(IntToStr(Length(Letters)) + ' letters: ' + Letters);
end;
