{ The source ends inside a routine's body.
  compile error 7:1: end
}
procedure Main;
begin
  Log('x');

