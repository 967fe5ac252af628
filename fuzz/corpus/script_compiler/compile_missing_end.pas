{ The source ends inside a routine's body.
  compile error 8:1: 'end' expected
}
procedure Main;
begin
  Log('x');

