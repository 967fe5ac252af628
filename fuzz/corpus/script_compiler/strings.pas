{ String building: append number texts and separators to one string, then
  walk it character by character and cut pieces out of it with Copy and Pos. }
function Run: Int64;
var
  S, Piece: String;
  I, Commas, Found, At: Integer;
begin
  S := '';
  for I := 1 to 200000 do
    S := S + IntToStr(I mod 1000) + ',';
  Commas := 0;
  for I := 1 to Length(S) do
    if S[I] = ',' then Inc(Commas);
  Found := 0;
  for I := 1 to 20000 do begin
    Piece := Copy(S, I * 7, 5);
    At := Pos(',', Piece);
    if At > 0 then Found := Found + At;
  end;
  Result := Length(S) + Commas + Found;
end;
