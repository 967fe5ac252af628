// The lexer. Words are looked up in upper case; everything else is read as
// written, and the end of input inside a comment or string is an error.
#include "setup/script/language/lexer.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "setup/foundation/text_reader.h"
#include "setup/script/language/host_library.h"

namespace {

const std::unordered_map<std::string, Tok>& Words() {
  static const std::unordered_map<std::string, Tok> words = {
      {"AND", Tok::And}, {"ARRAY", Tok::Array}, {"AS", Tok::As}, {"BEGIN", Tok::Begin}, {"CASE", Tok::Case},
      {"CONST", Tok::Const}, {"CONSTRUCTOR", Tok::Constructor}, {"DIV", Tok::Div}, {"DO", Tok::Do},
      {"DOWNTO", Tok::Downto}, {"ELSE", Tok::Else}, {"END", Tok::EndKw}, {"EXCEPT", Tok::Except},
      {"EXTERNAL", Tok::External}, {"FINALLY", Tok::Finally}, {"FOR", Tok::For}, {"FORWARD", Tok::Forward},
      {"FUNCTION", Tok::Function}, {"IF", Tok::If}, {"IN", Tok::In}, {"IS", Tok::Is}, {"MOD", Tok::Mod},
      {"NIL", Tok::Nil}, {"NOT", Tok::Not}, {"OF", Tok::Of}, {"OR", Tok::Or}, {"OUT", Tok::Out},
      {"PROCEDURE", Tok::Procedure}, {"PROGRAM", Tok::Program}, {"PROPERTY", Tok::Property},
      {"RAISE", Tok::Raise}, {"RECORD", Tok::Record}, {"REPEAT", Tok::Repeat}, {"SET", Tok::Set},
      {"SHL", Tok::Shl}, {"SHR", Tok::Shr}, {"THEN", Tok::Then}, {"TO", Tok::To}, {"TRY", Tok::Try},
      {"TYPE", Tok::Type}, {"UNTIL", Tok::Until}, {"VAR", Tok::Var}, {"WHILE", Tok::While},
      {"WITH", Tok::With}, {"XOR", Tok::Xor},
  };
  return words;
}

bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

void Lexer::Advance() {
  if (src_[pos_] == '\n') {
    ++line_;
    lineStart_ = pos_ + 1;
  }
  ++pos_;
}

void Lexer::SkipSpaceAndComments() {
  for (;;) {
    char c = Peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      Advance();
    } else if (c == '/' && Peek(1) == '/') {
      while (pos_ < src_.size() && src_[pos_] != '\n') Advance();
    } else if (c == '{') {
      int line = line_, col = Column();
      while (pos_ < src_.size() && src_[pos_] != '}') Advance();
      if (pos_ >= src_.size()) throw CompileError{line, col, "Unterminated comment"};
      Advance();
    } else if (c == '(' && Peek(1) == '*') {
      int line = line_, col = Column();
      Advance();
      Advance();
      while (pos_ < src_.size() && !(src_[pos_] == '*' && Peek(1) == ')')) Advance();
      if (pos_ >= src_.size()) throw CompileError{line, col, "Unterminated comment"};
      Advance();
      Advance();
    } else {
      return;
    }
  }
}

Token Lexer::Next() {
  SkipSpaceAndComments();
  Token t;
  t.line = line_;
  t.column = Column();
  if (pos_ >= src_.size()) return t;
  char c = src_[pos_];
  if (IsIdentStart(c)) {
    size_t start = pos_;
    while (IsIdentStart(Peek()) || IsDigit(Peek())) Advance();
    t.text = std::string(src_.substr(start, pos_ - start));
    t.upper = UpperName(t.text);
    auto it = Words().find(t.upper);
    t.kind = it == Words().end() ? Tok::Ident : it->second;
    return t;
  }
  if (IsDigit(c) || (c == '$' && IsHex(Peek(1)))) {
    size_t start = pos_;
    if (c == '$') {
      Advance();
      uint64_t v = 0;
      while (IsHex(Peek())) {
        if (v >> 60) Fail("Number too large");
        v = (v << 4) | static_cast<uint64_t>(HexValue(Peek()));
        Advance();
      }
      t.kind = Tok::Int;
      t.intValue = v;
      return t;
    }
    while (IsDigit(Peek())) Advance();
    bool real = false;
    if (Peek() == '.' && IsDigit(Peek(1))) {
      real = true;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      real = true;
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      while (IsDigit(Peek())) Advance();
    }
    std::string text(src_.substr(start, pos_ - start));
    if (real) {
      t.kind = Tok::Real;
      t.realValue = std::strtod(text.c_str(), nullptr);
      return t;
    }
    uint64_t v = 0;
    for (char d : text) {
      if (v > (UINT64_MAX - 9) / 10) Fail("Number too large");
      v = v * 10 + static_cast<uint64_t>(d - '0');
    }
    t.kind = Tok::Int;
    t.intValue = v;
    return t;
  }
  if (c == '\'' || c == '#') {
    std::string value;
    while (Peek() == '\'' || Peek() == '#') {
      if (Peek() == '\'') {
        int startColumn = Column();
        Advance();
        for (;;) {
          if (pos_ >= src_.size() || Peek() == '\n') throw CompileError{line_, startColumn, "Unterminated string"};
          if (Peek() == '\'') {
            if (Peek(1) == '\'') {
              value += '\'';
              Advance();
              Advance();
              continue;
            }
            Advance();
            break;
          }
          value += Peek();
          Advance();
        }
      } else {
        Advance();
        uint64_t v = 0;
        if (Peek() == '$') {
          Advance();
          if (!IsHex(Peek())) Fail("Character code expected");
          while (IsHex(Peek())) {
            v = v * 16 + static_cast<uint64_t>(HexValue(Peek()));
            if (v > 255) Fail("Character code out of range");
            Advance();
          }
        } else {
          if (!IsDigit(Peek())) Fail("Character code expected");
          while (IsDigit(Peek())) {
            v = v * 10 + static_cast<uint64_t>(Peek() - '0');
            if (v > 255) Fail("Character code out of range");
            Advance();
          }
        }
        value += static_cast<char>(v);
      }
    }
    t.kind = Tok::String;
    t.text = std::move(value);
    return t;
  }
  Advance();
  auto two = [&](char next, Tok yes, Tok no) {
    if (Peek() == next) {
      Advance();
      return yes;
    }
    return no;
  };
  switch (c) {
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '=': t.kind = Tok::Equal; break;
    case '<':
      if (Peek() == '>') {
        Advance();
        t.kind = Tok::NotEqual;
      } else {
        t.kind = two('=', Tok::LessEqual, Tok::Less);
      }
      break;
    case '>': t.kind = two('=', Tok::GreaterEqual, Tok::Greater); break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBracket; break;
    case ']': t.kind = Tok::RBracket; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semicolon; break;
    case ':': t.kind = two('=', Tok::Assign, Tok::Colon); break;
    case '.': t.kind = two('.', Tok::DotDot, Tok::Dot); break;
    case '@': t.kind = Tok::At; break;
    case '^': t.kind = Tok::Caret; break;
    default:
      --pos_;
      Fail("Unexpected character " + DescribeCharacter(src_, pos_));
  }
  return t;
}

const char* TokenName(Tok t) {
  switch (t) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "identifier";
    case Tok::Int: return "integer";
    case Tok::Real: return "real number";
    case Tok::String: return "string";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::Equal: return "'='";
    case Tok::NotEqual: return "'<>'";
    case Tok::Less: return "'<'";
    case Tok::LessEqual: return "'<='";
    case Tok::Greater: return "'>'";
    case Tok::GreaterEqual: return "'>='";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::Comma: return "','";
    case Tok::Semicolon: return "';'";
    case Tok::Colon: return "':'";
    case Tok::Assign: return "':='";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::At: return "'@'";
    case Tok::Caret: return "'^'";
    case Tok::EndKw: return "'end'";
    case Tok::Then: return "'then'";
    case Tok::Do: return "'do'";
    case Tok::Of: return "'of'";
    case Tok::To: return "'to'";
    case Tok::Until: return "'until'";
    case Tok::Begin: return "'begin'";
    default: return "keyword";
  }
}
