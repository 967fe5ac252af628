{ Array sort: 200000 pseudo-random integers (Park-Miller) sorted by a
  quicksort written in the script, then checked. }
type
  TInts = array of Integer;

procedure QuickSort(var A: TInts; Lo, Hi: Integer);
var
  I, J, Pivot, T: Integer;
begin
  while Lo < Hi do begin
    I := Lo;
    J := Hi;
    Pivot := A[(Lo + Hi) div 2];
    repeat
      while A[I] < Pivot do Inc(I);
      while A[J] > Pivot do Dec(J);
      if I <= J then begin
        T := A[I];
        A[I] := A[J];
        A[J] := T;
        Inc(I);
        Dec(J);
      end;
    until I > J;
    if J - Lo < Hi - I then begin
      QuickSort(A, Lo, J);
      Lo := I;
    end else begin
      QuickSort(A, I, Hi);
      Hi := J;
    end;
  end;
end;

function Run: Int64;
var
  A: TInts;
  I, N: Integer;
  Seed, Check: Int64;
begin
  N := 200000;
  SetArrayLength(A, N);
  Seed := 42;
  for I := 0 to N - 1 do begin
    Seed := (Seed * 16807) mod 2147483647;
    A[I] := Seed mod 1000000;
  end;
  QuickSort(A, 0, N - 1);
  Check := 0;
  for I := 1 to N - 1 do begin
    if A[I - 1] > A[I] then begin
      Result := -1;
      Exit;
    end;
    Check := Check + A[I] mod 7;
  end;
  Result := Check + A[0] + A[N - 1];
end;
