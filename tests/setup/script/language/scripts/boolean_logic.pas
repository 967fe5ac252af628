{ Boolean operators, comparisons and short-circuit evaluation: the right
  operand of "and"/"or" runs only when the left one does not decide.
  | True False
  | visited
  | False
  | False
  | True
  | True
}
var
  Visits: Integer;

function Visit(Answer: Boolean): Boolean;
begin
  Log('visited');
  Inc(Visits);
  Result := Answer;
end;

function BoolText(B: Boolean): String;
begin
  if B then Result := 'True' else Result := 'False';
end;

procedure Main;
var
  A, B: Boolean;
begin
  A := 3 < 4;
  B := not A or (2 >= 5);
  Log(BoolText(A) + ' ' + BoolText(B));
  Log(BoolText(A and Visit(False)));
  Log(BoolText(B and Visit(True)));
  Log(BoolText(A or Visit(False)));
  if (Visits = 1) and (A xor B) then Log('True');
end;
