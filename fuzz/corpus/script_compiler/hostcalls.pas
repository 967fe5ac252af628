{ Host calls: a loop that calls the host routine HostLength (C++) on a
  string argument and adds up its results. }
function Run: Int64;
var
  I: Integer;
  Total: Int64;
  S: String;
begin
  S := 'abcdefgh';
  Total := 0;
  for I := 1 to 4000000 do
    Total := Total + HostLength(S) + I mod 3;
  Result := Total;
end;
