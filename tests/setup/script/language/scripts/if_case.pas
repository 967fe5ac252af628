{ if/else chains (the else binds to the nearest if) and case over integers
  with lists and ranges, chars, enumerations, and an else branch.
  | small medium large
  | inner-else
  | one two-or-three range other
  | vowel consonant digit
  | green
}
type
  TColor = (Red, Green, Blue);

function Size(N: Integer): String;
begin
  if N < 10 then
    Result := 'small'
  else if N < 100 then
    Result := 'medium'
  else
    Result := 'large';
end;

function Kind(N: Integer): String;
begin
  case N of
    1: Result := 'one';
    2, 3: Result := 'two-or-three';
    10..20: Result := 'range';
  else
    Result := 'other';
  end;
end;

function CharKind(C: Char): String;
begin
  case C of
    'a', 'e', 'i', 'o', 'u': Result := 'vowel';
    '0'..'9': Result := 'digit';
  else
    Result := 'consonant';
  end;
end;

procedure Main;
var
  C: TColor;
begin
  Log(Size(5) + ' ' + Size(50) + ' ' + Size(500));
  if True then
    if False then Log('inner-then') else Log('inner-else');
  Log(Kind(1) + ' ' + Kind(3) + ' ' + Kind(15) + ' ' + Kind(21));
  Log(CharKind('e') + ' ' + CharKind('z') + ' ' + CharKind('7'));
  C := Green;
  case C of
    Red: Log('red');
    Green: Log('green');
    Blue: Log('blue');
  end;
end;
