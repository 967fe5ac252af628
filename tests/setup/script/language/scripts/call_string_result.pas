{ A function called by name with integer, string and boolean arguments,
  returning a string, as the engine calls event functions.
  call Describe(42, 'text', True) = 'n=42 s=text b=yes'
}
function Describe(N: Integer; const S: String; B: Boolean): String;
begin
  Result := 'n=' + IntToStr(N) + ' s=' + S + ' b=';
  if B then Result := Result + 'yes' else Result := Result + 'no';
end;
