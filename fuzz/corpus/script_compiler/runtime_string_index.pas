{ A string position outside 1..Length raises, also for writes.
  runtime error 10:3: out of string range
}
procedure Main;
var
  S: String;
begin
  S := 'abc';
  S[3] := 'x';
  S[0] := 'y';
end;
