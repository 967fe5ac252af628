{ Routines: value, var and const parameters, Result and the function name,
  recursion, a nested routine that uses its parent's locals and parameters,
  a forward declaration for mutual recursion, and Exit with and without a
  value.
  | 1 11 5
  | 120
  | 55
  | 15
  | True False
  | early
  | 7
}
procedure Bump(Value: Integer; var Target: Integer; const Step: Integer);
begin
  Value := Value + Step;
  Target := Target + Step;
end;

function Factorial(N: Integer): Integer;
begin
  if N <= 1 then
    Factorial := 1
  else
    Factorial := N * Factorial(N - 1);
end;

function Fib(N: Integer): Integer;
begin
  if N < 2 then begin Result := N; Exit; end;
  Result := Fib(N - 1) + Fib(N - 2);
end;

function SumTo(N: Integer): Integer;
var
  Total: Integer;

  procedure Add(K: Integer);
  begin
    Total := Total + K;
  end;

  procedure AddAll;
  var
    I: Integer;
  begin
    for I := 1 to N do Add(I);
  end;

begin
  Total := 0;
  AddAll;
  Result := Total;
end;

function IsOdd(N: Integer): Boolean; forward;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then Result := True else Result := IsOdd(N - 1);
end;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then Result := False else Result := IsEven(N - 1);
end;

procedure Early(Flag: Boolean);
begin
  if Flag then begin
    Log('early');
    Exit;
  end;
  Log('late');
end;

function Seven: Integer;
begin
  Result := 7;
  Exit;
  Result := 8;
end;

procedure Main;
var
  A, B: Integer;
begin
  A := 1;
  B := 6;
  Bump(A, B, 5);
  Log(IntToStr(A) + ' ' + IntToStr(B) + ' ' + IntToStr(5));
  Log(IntToStr(Factorial(5)));
  Log(IntToStr(Fib(10)));
  Log(IntToStr(SumTo(5)));
  if IsEven(10) and not IsEven(7) then Log('True False');
  Early(True);
  Log(IntToStr(Seven));
end;
