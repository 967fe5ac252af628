{ An object of a host class: its constructor, a read-write and a read-only
  property, a method, with, and an event property that holds a script
  routine the host calls back (Button.OnClick := @Clicked).
  | OK
  | clicked Go
  | clicked Go
  | 3 2
  | With
}
var
  Button: TTestButton;
  Count: Integer;

procedure Clicked(Sender: TObject);
begin
  Inc(Count);
  Log('clicked ' + TTestButton(Sender).Caption);
end;

procedure Main;
begin
  Button := TTestButton.Create('OK');
  Log(Button.Caption);
  Button.Caption := 'Go';
  Button.Click;
  Button.OnClick := @Clicked;
  Button.Click;
  Button.Click;
  Log(IntToStr(Button.Clicks) + ' ' + IntToStr(Count));
  with Button do Caption := 'With';
  Log(Button.Caption);
end;
