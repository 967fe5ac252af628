// TSimpleExpression: a tokenizer and a recursive-descent evaluator with a
// skip flag, so that operands that cannot change the result are parsed but,
// in lazy mode, never asked for.
#include "setup/install/simple_expression.h"

#include <charconv>
#include <vector>

#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {
// Parentheses and "not" nest by recursion; a stored text must not be able to
// exhaust the stack.
constexpr int kMaxNestingDepth = 256;

enum class Token { End, OpenParen, CloseParen, Comma, Not, And, Or, Identifier, String, Number, Boolean };

std::string ansiToUtf8(std::string_view ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

class TSimpleExpression {
 public:
  TSimpleExpression(std::string_view text, const TSimpleExpressionOptions& options,
                    const TIdentifierCallback& onIdentifier, const TConstantCallback& onExpandConstant)
      : text_(text), options_(options), onIdentifier_(onIdentifier), onExpandConstant_(onExpandConstant) {}

  bool Eval() {
    next();
    if (options_.SingleIdentifierMode) {
      // The whole text is checked before the call runs: a malformed one runs
      // nothing.
      std::string name;
      std::vector<TScriptValue> params;
      parseCall(name, params);
      if (token_ != Token::End) invalidToken();
      return ask(false, name, params);
    }
    const bool result = parseExpression(false);
    if (token_ != Token::End) invalidToken();
    return result;
  }

 private:
  [[noreturn]] void invalidToken() { throw EExpressionError("Invalid token '" + ansiToUtf8(tokenText_) + "' found"); }

  void next() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) < '!') ++pos_;
    const size_t start = pos_;
    if (pos_ >= text_.size()) {
      token_ = Token::End;
      tokenText_ = {};
      return;
    }
    const char c = text_[pos_];
    if (c == '(' || c == ')' || c == ',') {
      token_ = c == '(' ? Token::OpenParen : c == ')' ? Token::CloseParen : Token::Comma;
      ++pos_;
    } else if (c == '\'') {
      readString();
    } else if (isDigit(c)) {
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
      token_ = Token::Number;
    } else if (isLetter(c)) {
      while (pos_ < text_.size() && (isLetter(text_[pos_]) || isDigit(text_[pos_]) || text_[pos_] == '\\')) ++pos_;
      const std::string_view word = text_.substr(start, pos_ - start);
      token_ = SameTextAscii(word, "not")                                    ? Token::Not
               : SameTextAscii(word, "and")                                  ? Token::And
               : SameTextAscii(word, "or")                                   ? Token::Or
               : SameTextAscii(word, "true") || SameTextAscii(word, "false") ? Token::Boolean
                                                                             : Token::Identifier;
    } else {
      throw EExpressionError("Invalid symbol '" + ansiToUtf8(text_.substr(pos_, 1)) + "' found");
    }
    tokenText_ = text_.substr(start, pos_ - start);
  }

  void readString() {
    stringValue_.clear();
    ++pos_;
    for (;;) {
      if (pos_ >= text_.size()) throw EExpressionError("Unexpected end of expression while reading string constant");
      const char c = text_[pos_];
      if (c == '\r' || c == '\n') throw EExpressionError("Unterminated string");
      ++pos_;
      if (c == '\'') {
        if (pos_ >= text_.size() || text_[pos_] != '\'') break;
        ++pos_;
      }
      stringValue_ += c;
    }
    token_ = Token::String;
  }

  void enter() {
    if (++depth_ > kMaxNestingDepth) throw EExpressionError("Expression is nested too deeply");
  }

  bool parseExpression(bool skip) {
    enter();
    bool result = parseTerm(skip);
    for (;;) {
      if (token_ == Token::Or) {
        next();
      } else if (!(options_.SilentOrAllowed && token_ == Token::Identifier)) {
        break;
      }
      const bool term = parseTerm(skip || result);
      result = result || term;
    }
    --depth_;
    return result;
  }

  bool parseTerm(bool skip) {
    bool result = parseFactor(skip);
    while (token_ == Token::And) {
      next();
      const bool factor = parseFactor(skip || !result);
      result = result && factor;
    }
    return result;
  }

  bool parseFactor(bool skip) {
    switch (token_) {
      case Token::OpenParen: {
        next();
        const bool result = parseExpression(skip);
        if (token_ != Token::CloseParen) invalidToken();
        next();
        return result;
      }
      case Token::Not: {
        enter();
        next();
        const bool result = !parseFactor(skip);
        --depth_;
        return result;
      }
      case Token::Identifier:
        return parseIdentifierCall(skip);
      default:
        invalidToken();
    }
  }

  bool parseIdentifierCall(bool skip) {
    std::string name;
    std::vector<TScriptValue> params;
    parseCall(name, params);
    return ask(skip, name, params);
  }

  bool ask(bool skip, const std::string& name, std::span<const TScriptValue> params) {
    if ((skip && options_.Lazy) || !onIdentifier_) return true;
    return onIdentifier_(name, params);
  }

  void parseCall(std::string& name, std::vector<TScriptValue>& params) {
    if (token_ != Token::Identifier) invalidToken();
    name = tokenText_;
    next();
    if (options_.ParametersAllowed && token_ == Token::OpenParen) {
      next();
      if (token_ != Token::CloseParen) {
        for (;;) {
          if (params.size() == kMaxExpressionParameters) {
            throw EExpressionError("Maximum number of parameters exceeded");
          }
          params.push_back(parseParameter());
          if (token_ == Token::CloseParen) break;
          if (token_ != Token::Comma) invalidToken();
          next();
        }
      }
      next();
    }
  }

  TScriptValue parseParameter() {
    switch (token_) {
      case Token::String: {
        TScriptValue value = stringValue_;
        next();
        return value;
      }
      case Token::Number: {
        int32_t number = 0;
        const auto [end, error] = std::from_chars(tokenText_.data(), tokenText_.data() + tokenText_.size(), number);
        if (error != std::errc() || end != tokenText_.data() + tokenText_.size()) {
          throw EExpressionError("'" + std::string(tokenText_) + "' is not a valid integer value");
        }
        next();
        return number;
      }
      case Token::Boolean: {
        const bool value = SameTextAscii(tokenText_, "true");
        next();
        return value;
      }
      case Token::Identifier: {
        if (!SameTextAscii(tokenText_, "ExpandConstant")) {
          throw EExpressionError("Can only call function \"ExpandConstant\" within parameter lists");
        }
        next();
        if (token_ != Token::OpenParen) invalidToken();
        next();
        if (token_ != Token::String) invalidToken();
        std::string text = stringValue_;
        next();
        if (token_ != Token::CloseParen) invalidToken();
        next();
        return onExpandConstant_ ? onExpandConstant_(text) : text;
      }
      default:
        invalidToken();
    }
  }

  std::string_view text_;
  const TSimpleExpressionOptions& options_;
  const TIdentifierCallback& onIdentifier_;
  const TConstantCallback& onExpandConstant_;
  size_t pos_ = 0;
  Token token_ = Token::End;
  std::string_view tokenText_;
  std::string stringValue_;
  int depth_ = 0;
};
}  // namespace

bool EvaluateSimpleExpression(std::string_view expression, const TSimpleExpressionOptions& options,
                              const TIdentifierCallback& onIdentifier, const TConstantCallback& onExpandConstant) {
  return TSimpleExpression(expression, options, onIdentifier, onExpandConstant).Eval();
}

bool EvaluateExpression(std::string_view expression, const TSimpleExpressionOptions& options,
                        const TIdentifierCallback& onIdentifier, const TConstantCallback& onExpandConstant) {
  try {
    return EvaluateSimpleExpression(expression, options, onIdentifier, onExpandConstant);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    // Formatted in UTF-16 so the inner text keeps characters the ANSI code
    // page lacks.
    const std::u16string detail = u"Expression error '" + Utf8ToUtf16(e.what()) + u"'";
    const std::u16string args[] = {detail};
    throw ESetupError(Utf16ToUtf8(FormatMessageString(ActiveMessages().Text(Msg::ErrorInternal), args)));
  }
}
