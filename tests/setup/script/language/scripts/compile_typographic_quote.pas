{ A character outside ASCII where the language expects none, such as the
  typographic quotes a word processor puts in, is named by its code point.
  compile error 7:7: U+201C
}
procedure Main;
begin
  Log(“hello”);
end;
