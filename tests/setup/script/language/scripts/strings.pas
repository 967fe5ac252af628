{ String handling: indexing, Length and SetLength, Copy/Pos/Delete/Insert
  with positions in and out of range, case changes, StringOfChar, Chr/Ord,
  comparisons, and that assignment copies a string's value: Delete and
  Insert change only their own variable, never a shared text or a literal.
  | 5 H o
  | ell|Hello||lo
  | 3 0 1
  | Hlo|Hel
  | Heyello
  | Hello!|>Hello
  | HELLO hello ABC
  | ***|
  | A 66 J
  | True True True
  | Jello Hello
  | Hel 3
  | yz yz
  | aabb ab
  | CAFE cafe True True
}
function B(V: Boolean): String;
begin
  if V then Result := 'True' else Result := 'False';
end;

procedure Main;
var
  S, T: String;
  C: Char;
  I: Integer;
begin
  S := 'Hello';
  Log(IntToStr(Length(S)) + ' ' + S[1] + ' ' + S[Length(S)]);
  Log(Copy(S, 2, 3) + '|' + Copy(S, 0, 10) + '|' + Copy(S, 9, 2) + '|' + Copy(S, 4, 100));
  Log(IntToStr(Pos('l', S)) + ' ' + IntToStr(Pos('x', S)) + ' ' + IntToStr(Pos('Hello', S)));
  T := S; Delete(T, 2, 2); Log(T + '|' + Copy(S, 1, 3));
  T := S; Insert('ey', T, 2); Log(T);
  T := S; Insert('!', T, 99); Log(T + '|' + '>' + S);
  Log(UpperCase(S) + ' ' + LowerCase(S) + ' ' + UpperCase('aBc'));
  Log(StringOfChar('*', 3) + '|' + StringOfChar('*', -1));
  C := Chr(65);
  Log(C + ' ' + IntToStr(Ord('B')) + ' ' + Chr(Ord('I') + 1));
  Log(B('abc' < 'abd') + ' ' + B('Z' < 'a') + ' ' + B(S = 'Hel' + 'lo'));
  T := S;
  T[1] := 'J';
  Log(T + ' ' + S);
  SetLength(S, 3);
  Log(S + ' ' + IntToStr(Length(S)));
  S := '';
  for I := 1 to 2 do begin
    T := 'xyz';
    Delete(T, 1, 1);
    S := S + T + ' ';
  end;
  Log(Copy(S, 1, Length(S) - 1));
  T := 'ab';
  S := T;
  Insert(T, T, 2);
  Log(T + ' ' + S);
  { e-acute, 233, and E-acute, 201, in the ANSI code page }
  T := 'Caf' + Chr(233);
  Log(UpperCase('Cafe') + ' ' + LowerCase('CAFE') + ' ' + B(AnsiUpperCase(T) = 'CAF' + Chr(201)) + ' ' +
      B(AnsiLowerCase(T) = 'caf' + Chr(233)));
end;
