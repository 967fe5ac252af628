{ A forward declaration without its body.
  compile error 4:11: Later
}
procedure Later; forward;

procedure Main;
begin
  Later;
end;
