{ External imports are declared with their DLL, calling convention and
  delayload; declaring them binds nothing that the script does not call.
  | declared
}
function GetTickCount: Cardinal;
  external 'GetTickCount@kernel32.dll stdcall';
function HelperAdd(A, B: Integer): Integer;
  external 'HelperAdd@files:helper.dll stdcall delayload';
procedure HelperReset;
  external 'HelperReset@files:helper.dll cdecl';

procedure Main;
begin
  Log('declared');
end;
