{ Format with the specifiers scripts use: %d %s %x %.2f %%, widths, left
  alignment, precision of integers, and Char and Int64 items.
  | 7 apples cost 3.50 (FF) 100%
  | [   42][42   ][007]
  | [ab][x][12345678901]
  | 
}
procedure Main;
var
  Big: Int64;
begin
  Log(Format('%d %s cost %.2f (%x) %d%%', [7, 'apples', 3.5, 255, 100]));
  Log(Format('[%5d][%-5d][%.3d]', [42, 42, 7]));
  Big := 12345678901;
  Log(Format('[%.2s][%s][%d]', ['abc', 'x', Big]));
  Log(Format('', []));
end;
