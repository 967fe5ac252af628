{ Enumerations with Ord, Succ, Pred, Low, High and a for loop over them;
  sets of enumerations, chars and small integers with in, +, -, * and
  comparisons.
  | 0 2 1 1
  | Mon Tue Wed
  | True False
  | 3
  | True True False
  | True True
}
type
  TDay = (Mon, Tue, Wed);
  TDays = set of TDay;

function DayName(D: TDay): String;
begin
  case D of
    Mon: Result := 'Mon';
    Tue: Result := 'Tue';
    Wed: Result := 'Wed';
  end;
end;

function B(V: Boolean): String;
begin
  if V then Result := 'True' else Result := 'False';
end;

procedure Main;
var
  D: TDay;
  Days, Other: TDays;
  Letters: set of Char;
  S: String;
  I, Count: Integer;
begin
  Log(IntToStr(Ord(Mon)) + ' ' + IntToStr(Ord(High(TDay))) + ' ' + IntToStr(Ord(Succ(Mon))) + ' ' + IntToStr(Ord(Pred(Wed))));
  S := '';
  for D := Low(TDay) to High(TDay) do S := S + DayName(D) + ' ';
  Log(Copy(S, 1, Length(S) - 1));
  Days := [Mon, Wed];
  Log(B(Wed in Days) + ' ' + B(Tue in Days));
  Other := Days + [Tue];
  Count := 0;
  for D := Mon to Wed do if D in Other then Inc(Count);
  Log(IntToStr(Count));
  Letters := ['a'..'f', 'x'];
  Log(B('c' in Letters) + ' ' + B('x' in Letters) + ' ' + B('g' in Letters));
  Other := Other - [Mon];
  I := 4;
  Log(B((Other * Days) = [Wed]) + ' ' + B(I in [1, 3..5]));
end;
