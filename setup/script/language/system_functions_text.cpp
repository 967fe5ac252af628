// Strings, integers and the conversions between them for the scripts' system
// functions; Format and the float texts are in system_functions_format.cpp.
#include "setup/script/language/system_functions_text.h"

#include <cmath>
#include <limits>

#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

// Must be called before the string is built, so that an oversized request fails without taking the
// memory.
void checkLength(int64_t length) {
  if (length > kMaxSystemStringLength) throw SystemFunctionError("EOutOfMemory", "Out of memory");
}

// value = digits in the base; false on a non-digit, no digits or more than
// `max` (the magnitude a signed result may take, or all bits for hex).
bool parseMagnitude(std::string_view digits, unsigned base, uint64_t max, uint64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    if (d >= base) return false;
    // Tests the limit before multiplying, so value can't wrap. With max 2147483647 and value
    // 214748364, a next digit of 7 passes, while 8 gives a quotient of 214748363 and is refused.
    if (value > (max - d) / base) return false;
    value = value * base + d;
  }
  return true;
}

// Delphi's Val: blanks, sign, then decimal digits or '$'/"0x"/"x" and hex
// digits to the end of the text. Hexadecimal may fill every bit of the type.
bool parseInteger(std::string_view text, unsigned bits, int64_t& result) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  const uint64_t signedMax = (uint64_t(1) << (bits - 1)) - 1;
  // Shifting a 64-bit value by 64 is undefined in C++, so the full width has its own case.
  const uint64_t allBits = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  // A negative decimal may be one larger in magnitude, which admits -2147483648 while 2147483648
  // is refused.
  const uint64_t max = base == 16 ? allBits : signedMax + (negative ? 1 : 0);
  uint64_t magnitude;
  // Everything left must be digits, so "12 " fails on its trailing blank, and a lone sign or "$"
  // fails for want of digits.
  if (!parseMagnitude(text.substr(i), base, max, magnitude)) return false;
  // Bit 31 of a 32-bit hexadecimal number is its sign, so it is extended to 64 bits: "$FFFFFFFF"
  // gives -1.
  if (base == 16 && bits == 32) magnitude = uint64_t(int64_t(int32_t(uint32_t(magnitude))));
  // The negation is done unsigned because the magnitude 2^63 has no positive int64_t to negate.
  result = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return true;
}

[[noreturn]] void raiseNotAnInteger(std::string_view text) {
  throw SystemFunctionError("EConvertError", "'" + std::string(text) + "' is not a valid integer value");
}

// Simple one-to-one mapping of Latin, Greek and Cyrillic letters; other characters come back
// unchanged. The text keeps its number of UTF-16 units, which lets ansiCase map it in place.
char16_t upperOf(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  // 0xF7 is the division sign, which sits among the letters but has no case.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  // Capital and small letters alternate here with the capital on the even code; in the ranges of
  // the next line the capital is on the odd code.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c - 1 : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 32;
  // The final sigma shares its capital with the ordinary one, so lowerOf can't bring it back:
  // 0x3C2 goes to 0x3A3 and from there to 0x3C3.
  if (c == 0x3C2) return 0x3A3;
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 37;
  if (c == 0x3CC) return 0x38C;
  if (c >= 0x3CD && c <= 0x3CE) return c - 63;
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  if (c == 0x491) return 0x490;
  return c;
}

char16_t lowerOf(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  // 0xD7 is the multiplication sign, the caseless counterpart of 0xF7 in upperOf.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? c : c + 1;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c >= 0x38E && c <= 0x38F) return c + 63;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c == 0x490) return 0x491;
  return c;
}

// Through UTF-16 so that multi-byte code pages keep their lead bytes; text
// that does not survive the round trip (bytes the code page lacks) gets the
// ASCII mapping only, so no byte is ever lost to '?'.
std::string ansiCase(std::string_view s, char16_t (*map)(char16_t), std::string (*ascii)(std::string_view)) {
  std::u16string wide = AnsiToUtf16(s);
  if (Utf16ToAnsi(wide) != s) return ascii(s);
  for (char16_t& c : wide) c = map(c);
  std::string result = Utf16ToAnsi(wide);
  // A second check, after mapping: a letter may be in the code page while its other case is not.
  // One such letter sends the whole string to the ASCII mapping.
  if (AnsiToUtf16(result) != wide) return ascii(s);
  return result;
}

}  // namespace

std::string ScriptCopy(std::string_view s, int64_t index, int64_t count) {
  const int64_t length = int64_t(s.size());
  // The count isn't reduced for the positions skipped: Copy('abc', -1, 2) gives 'ab'.
  if (index < 1) index = 1;
  if (count <= 0 || index > length) return {};
  // Written as a subtraction so that a huge count can't overflow index + count. Copying from 4 in
  // 'hello' leaves at most 5 - 4 + 1 = 2 characters, 'lo'.
  if (count > length - index + 1) count = length - index + 1;
  return std::string(s.substr(size_t(index - 1), size_t(count)));
}

int32_t ScriptPos(std::string_view sub, std::string_view s) {
  // find would report an empty text at the start, which would come out as position 1; here it
  // counts as not found.
  if (sub.empty()) return 0;
  const size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : int32_t(at + 1);
}

void ScriptDelete(std::string& s, int64_t index, int64_t count) {
  const int64_t length = int64_t(s.size());
  // Unlike in ScriptCopy, an index below 1 isn't moved to 1: nothing is deleted.
  if (index < 1 || index > length || count <= 0) return;
  if (count > length - index + 1) count = length - index + 1;
  s.erase(size_t(index - 1), size_t(count));
}

void ScriptInsert(std::string_view source, std::string& s, int64_t index) {
  if (source.empty()) return;
  checkLength(int64_t(s.size()) + int64_t(source.size()));
  if (index < 1) index = 1;
  // One past the end is a valid place and appends, so a larger index does the same.
  if (index > int64_t(s.size()) + 1) index = int64_t(s.size()) + 1;
  s.insert(size_t(index - 1), source);
}

std::string ScriptStringOfChar(char c, int64_t count) {
  if (count <= 0) return {};
  checkLength(count);
  return std::string(size_t(count), c);
}

std::string ScriptIntToStr(int64_t value) { return std::to_string(value); }

bool ScriptTryStrToInt(std::string_view text, int32_t& value) {
  int64_t v;
  if (!parseInteger(text, 32, v)) return false;
  // Nothing is lost in the cast: with 32 bits parseInteger yields only values in the int32_t
  // range. On failure value keeps what it held.
  value = int32_t(v);
  return true;
}

bool ScriptTryStrToInt64(std::string_view text, int64_t& value) { return parseInteger(text, 64, value); }

int32_t ScriptStrToInt(std::string_view text) {
  int32_t v;
  if (!ScriptTryStrToInt(text, v)) raiseNotAnInteger(text);
  return v;
}

int64_t ScriptStrToInt64(std::string_view text) {
  int64_t v;
  if (!ScriptTryStrToInt64(text, v)) raiseNotAnInteger(text);
  return v;
}

std::string ScriptUpperCase(std::string_view s) { return AsciiUpperCase(s); }
std::string ScriptLowerCase(std::string_view s) { return AsciiLowerCase(s); }

std::string ScriptAnsiUpperCase(std::string_view s) { return ansiCase(s, upperOf, ScriptUpperCase); }
std::string ScriptAnsiLowerCase(std::string_view s) { return ansiCase(s, lowerOf, ScriptLowerCase); }

int64_t ScriptRound(double value) {
  // 2^63 itself is not an Int64; every double below it is.
  if (!(std::fabs(value) < 9223372036854775808.0)) throw SystemFunctionError("EInvalidOp", "Invalid floating point operation");
  // Follows the current floating-point rounding mode, which by default takes halves to the even
  // neighbour.
  const double rounded = std::nearbyint(value);
  if (!(std::fabs(rounded) < 9223372036854775808.0)) throw SystemFunctionError("EInvalidOp", "Invalid floating point operation");
  return int64_t(rounded);
}

int64_t ScriptTrunc(double value) {
  // Written as a negated "less than" so that NaN, for which the comparison is false, is refused
  // too. The test must come before the cast, which is undefined for values outside the range.
  if (!(std::fabs(value) < 9223372036854775808.0)) throw SystemFunctionError("EInvalidOp", "Invalid floating point operation");
  // Drops the fraction towards zero, so -2.7 gives -2.
  return int64_t(std::trunc(value));
}
