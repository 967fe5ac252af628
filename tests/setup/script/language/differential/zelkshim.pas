{ What the script host gives a script, for Free Pascal: the routines and
  types a script may use without declaring them, with the behaviour scripts
  see. Used only to compile the differential test's programs. }
unit zelkshim;

{$mode delphi}

interface

uses SysUtils;

type
  TIntArray = array of Integer;
  TStrArray = array of string;

procedure Log(const S: string);
procedure RaiseException(const Msg: string);
function GetExceptionMessage: string;
procedure SetArrayLength(var A: TIntArray; N: Integer); overload;
procedure SetArrayLength(var A: TStrArray; N: Integer); overload;
function GetArrayLength(const A: TIntArray): Integer; overload;
function GetArrayLength(const A: TStrArray): Integer; overload;

implementation

procedure Log(const S: string);
begin
  WriteLn(S);
end;

procedure RaiseException(const Msg: string);
begin
  raise Exception.Create(Msg);
end;

function GetExceptionMessage: string;
begin
  if ExceptObject is Exception then
    Result := Exception(ExceptObject).Message
  else
    Result := '(There is no current exception)';
end;

procedure SetArrayLength(var A: TIntArray; N: Integer);
begin
  SetLength(A, N);
end;

procedure SetArrayLength(var A: TStrArray; N: Integer);
begin
  SetLength(A, N);
end;

function GetArrayLength(const A: TIntArray): Integer;
begin
  Result := Length(A);
end;

function GetArrayLength(const A: TStrArray): Integer;
begin
  Result := Length(A);
end;

end.
