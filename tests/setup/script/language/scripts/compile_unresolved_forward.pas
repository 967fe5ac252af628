{ A forward declaration without its body.
  compile error 4:11: forward declaration of 'Later'
}
procedure Later; forward;

procedure Main;
begin
  Later;
end;
