// Tokens of the script language: case-insensitive words, numbers (decimal,
// $hex, reals), strings in quotes with #nn characters joined on, and the three
// comment forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class Tok : uint8_t {
  End, Ident, Int, Real, String,
  // Symbols.
  Plus, Minus, Star, Slash, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, LParen, RParen,
  LBracket, RBracket, Comma, Semicolon, Colon, Assign, Dot, DotDot, At, Caret,
  // Words.
  And, Array, As, Begin, Case, Const, Constructor, Div, Do, Downto, Else, EndKw, Except, External,
  Finally, For, Forward, Function, If, In, Is, Mod, Nil, Not, Of, Or, Out, Procedure, Program, Property,
  Raise, Record, Repeat, Set, Shl, Shr, Then, To, Try, Type, Until, Var, While, With, Xor,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // the word as written, or the string's value
  std::string upper;  // words: upper case
  uint64_t intValue = 0;
  double realValue = 0;
  int line = 1, column = 1;
};

// Thrown for bad input by the lexer and the compiler.
struct CompileError {
  int line, column;
  std::string message;
};

class Lexer {
 public:
  explicit Lexer(std::string_view source, int firstLine = 1) : src_(source), line_(firstLine) {}
  Token Next();

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw CompileError{line_, Column(), message}; }
  int Column() const { return static_cast<int>(pos_ - lineStart_) + 1; }
  void SkipSpaceAndComments();
  char Peek(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
  void Advance();

  std::string_view src_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int line_;
};

const char* TokenName(Tok t);
