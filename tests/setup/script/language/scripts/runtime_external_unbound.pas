{ An external import that the host did not bind fails when called, with
  the routine's name; the program itself loads and runs until then.
  | before
  runtime error 12:16: HelperAdd
}
function HelperAdd(A, B: Integer): Integer;
  external 'HelperAdd@files:helper.dll stdcall delayload';

procedure Main;
begin
  Log('before');
  Log(IntToStr(HelperAdd(1, 2)));
end;
