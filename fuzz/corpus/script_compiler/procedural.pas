{ Procedural types: a variable holding @Routine, calls through it, a routine
  passed as a parameter, a table of routines, and a nil one found by Assigned.
  | 7 12
  | 1 4 9
  | nil
  | twice: 10
}
type
  TBinary = function(A, B: Integer): Integer;
  TAction = procedure(N: Integer);

var
  Squares: String;

function Add(A, B: Integer): Integer;
begin
  Result := A + B;
end;

function Mul(A, B: Integer): Integer;
begin
  Result := A * B;
end;

procedure AddSquare(N: Integer);
begin
  if Squares <> '' then Squares := Squares + ' ';
  Squares := Squares + IntToStr(N * N);
end;

procedure ForEach(Count: Integer; Action: TAction);
var
  I: Integer;
begin
  for I := 1 to Count do Action(I);
end;

function Twice(F: TBinary; X: Integer): Integer;
begin
  Result := F(F(X, X), 0);
end;

procedure Main;
var
  Op: TBinary;
  Ops: array[0..1] of TBinary;
  Empty: TAction;
begin
  Op := @Add;
  Ops[0] := @Add;
  Ops[1] := @Mul;
  Log(IntToStr(Op(3, 4)) + ' ' + IntToStr(Ops[1](3, 4)));
  ForEach(3, @AddSquare);
  Log(Squares);
  Empty := nil;
  if not Assigned(Empty) then Log('nil');
  Log('twice: ' + IntToStr(Twice(@Add, 5)));
end;
