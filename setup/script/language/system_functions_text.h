// The string and number routines behind the scripts' system functions, as
// plain C++ so they can be tested without a script: Delphi's meanings, with
// every position and count clamped and every bad input a SystemFunctionError.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// What a script sees as an exception of the class named (EConvertError,
// EInvalidOp, EOutOfMemory) with the message.
class SystemFunctionError : public std::runtime_error {
 public:
  SystemFunctionError(const char* className, const std::string& message)
      : std::runtime_error(message), className_(className) {}
  const char* className() const { return className_; }

 private:
  const char* className_;
};

// The longest string a system function makes; a longer request is the
// script's "Out of memory", not the process's.
inline constexpr int64_t kMaxSystemStringLength = 64 << 20;

// Positions are 1-based as in Pascal; out-of-range indexes and counts are
// clamped the way Delphi clamps them, never read outside the string.
std::string ScriptCopy(std::string_view s, int64_t index, int64_t count);
int32_t ScriptPos(std::string_view sub, std::string_view s);
void ScriptDelete(std::string& s, int64_t index, int64_t count);
void ScriptInsert(std::string_view source, std::string& s, int64_t index);
std::string ScriptStringOfChar(char c, int64_t count);

std::string ScriptIntToStr(int64_t value);
// Decimal with optional sign and leading blanks, or hexadecimal after '$' or
// "0x"; nothing else may follow. False when the text is no number of the
// range (hexadecimal may use all bits, as Delphi's Val allows).
bool ScriptTryStrToInt(std::string_view text, int32_t& value);
bool ScriptTryStrToInt64(std::string_view text, int64_t& value);
// Raise EConvertError "'text' is not a valid integer value".
int32_t ScriptStrToInt(std::string_view text);
int64_t ScriptStrToInt64(std::string_view text);

// ASCII letters only.
std::string ScriptUpperCase(std::string_view s);
std::string ScriptLowerCase(std::string_view s);
// Letters of the ANSI code page too (Latin, Greek and Cyrillic pages).
std::string ScriptAnsiUpperCase(std::string_view s);
std::string ScriptAnsiLowerCase(std::string_view s);

// Delphi's general format with 15 significant digits: "1.5", "1E20",
// "1E-5", "0.0001", "NAN", "INF", "-INF".
std::string ScriptFloatToStr(double value);
// Round to nearest, halves to even (the processor's rounding); raise
// EInvalidOp when the result is no Int64.
int64_t ScriptRound(double value);
int64_t ScriptTrunc(double value);

// One item of an array of const as Format reads it.
struct FormatArgument {
  enum class Kind { Integer, Int64, Cardinal, Extended, String, Char, Boolean, Other };
  Kind kind = Kind::Other;
  int64_t integer = 0;  // Integer, Int64, Cardinal, Char (its code), Boolean
  double extended = 0;
  std::string text;  // String

  static FormatArgument Int(int64_t v, Kind k = Kind::Integer) {
    FormatArgument a;
    a.kind = k;
    a.integer = v;
    return a;
  }
  static FormatArgument Float(double v) {
    FormatArgument a;
    a.kind = Kind::Extended;
    a.extended = v;
    return a;
  }
  static FormatArgument Str(std::string v) {
    FormatArgument a;
    a.kind = Kind::String;
    a.text = std::move(v);
    return a;
  }
};

// Delphi's Format: "%" [index ":"] ["-"] [width] ["." precision] type with
// the types d u x e f g n s and "%%"; width and precision may be "*". A bad
// format, a missing argument or one of the wrong kind raise EConvertError
// "Format 'FORMAT' invalid or incompatible with argument".
std::string ScriptFormat(std::string_view format, std::span<const FormatArgument> args);
