{ A Boolean event function called by name; only the named one runs.
  | checking 1000
  call IsBig(1000) = True
}
function IsSmall(N: Integer): Boolean;
begin
  Log('not this one');
  Result := N < 10;
end;

function IsBig(N: Integer): Boolean;
begin
  Log('checking ' + IntToStr(N));
  Result := N > 100;
end;
