{ An integer event function called by name, its globals initialised to zero.
  call NextCode(-5) = -4
}
var
  Calls: Integer;

function NextCode(Code: Integer): Integer;
begin
  Inc(Calls);
  Result := Code + Calls;
end;
