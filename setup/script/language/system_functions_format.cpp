// Format and the float texts of the scripts' system functions, written the
// way Delphi writes them: decimal rounding of halves away from zero on an
// 18-digit expansion, "E" exponents, no locale.
#include <cmath>
#include <cstdio>
#include <string>

#include "setup/script/language/system_functions_text.h"

namespace {

// The digits toDecimal produces, and also the most decimals or significant digits a float
// specifier can ask for; larger precisions are lowered to it without an error.
constexpr int kMaxDigits = 18;
// Used by ScriptFloatToStr and by %g and %e without a precision.
constexpr int kDefaultGeneralPrecision = 15;
// Width and precision beyond this are no sensible format: refused as a bad
// format instead of growing a string of that size.
constexpr int64_t kMaxWidth = 1 << 20;

// value = 0.digits x 10^exponent; no trailing zeros; empty digits is zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  // Where the decimal point stands, counted from the left of the digits: 1234.5 is "12345" with
  // exponent 4, and 0.0625 is "625" with exponent -1.
  int exponent = 0;
};

// The value must be finite. generalText and convert deal with NAN and the infinities first,
// because their printed form has no exponent for the code below to find.
Decimal toDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  if (value == 0) return d;
  char buffer[64];
  // One digit before the point and 17 after it make the 18. The sign is already stored, so fabs
  // keeps the first character a digit.
  std::snprintf(buffer, sizeof buffer, "%.*e", kMaxDigits - 1, std::fabs(value));
  // d.ddddde[+-]xx
  const std::string text = buffer;
  const size_t e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  // printf puts the point after the first digit and Decimal puts it before, hence the extra one:
  // 1234.5 prints as 1.2345...e+03 and gets exponent 4.
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void roundTo(Decimal& d, int keep) {
  if (keep >= int(d.digits.size())) return;
  // The value lies more than one place below the last digit kept, so it can't round up to it. A
  // keep of exactly 0 goes on, since the first digit may still round up: 0.5 with no decimals
  // becomes 1.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[size_t(keep)] >= '5';
  d.digits.resize(size_t(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[size_t(i)] == '9') d.digits[size_t(i--)] = '0';
    // Every kept digit was a 9 and is now 0, so the carry adds a new leading digit. "9996" cut to
    // three becomes "1000" with the exponent one higher, and the zeros are then stripped to leave
    // "1".
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exponent++;
    } else {
      d.digits[size_t(i)]++;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Positions outside the stored digits read as '0'. This restores the stripped trailing zeros and
// supplies the zeros between the point and the first digit of a small number.
char digitAt(const Decimal& d, int i) { return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0'; }

// A value rounded to zero loses its minus: -0.001 with two decimals gives "0.00". It must
// therefore be called after roundTo.
std::string sign(const Decimal& d) { return d.negative && !d.digits.empty() ? "-" : ""; }

std::string fixedText(double value, int decimals, bool thousands) {
  Decimal d = toDecimal(value);
  // The exponent is the number of whole digits, so adding the decimals gives the digits to keep.
  // For 1234.5 with no decimals, 4 of "12345" are kept, giving 1235.
  roundTo(d, d.exponent + decimals);
  std::string whole;
  if (d.digits.empty() || d.exponent <= 0) {
    whole = "0";
  } else {
    for (int i = 0; i < d.exponent; ++i) whole += digitAt(d, i);
  }
  if (thousands) {
    // Works from the right so that earlier insertions don't shift later ones: 1234567 gets a comma
    // at 4, then at 1, giving 1,234,567. The sign is added afterwards and can't be counted as a
    // digit.
    for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(size_t(at), ",");
  }
  std::string text = sign(d) + whole;
  if (decimals > 0) {
    text += '.';
    // The index starts below zero for small values: 0.0625 with four decimals reads positions -1
    // to 2 and gives 0, 6, 2, 5.
    for (int i = 0; i < decimals; ++i) text += digitAt(d, d.exponent + i);
  }
  return text;
}

// "d.dddE+ddd" with `precision` significant digits and at least
// `exponentDigits` exponent digits; general format drops the zeros and the
// plus sign.
std::string exponentText(const Decimal& d, int precision, int exponentDigits, bool general) {
  std::string text = sign(d);
  text += digitAt(d, 0);
  // General format shows just the digits left after stripping; otherwise the fraction is filled
  // with zeros up to the precision.
  const int fraction = general ? int(d.digits.size()) - 1 : precision - 1;
  if (fraction > 0) {
    text += '.';
    for (int i = 1; i <= fraction; ++i) text += digitAt(d, i);
  }
  // Back to one digit before the point. Zero has no digits, and without this case its exponent
  // would come out as -1.
  const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  text += 'E';
  if (exponent < 0) text += '-';
  else if (!general) text += '+';
  std::string e = std::to_string(std::abs(exponent));
  while (int(e.size()) < exponentDigits) e.insert(e.begin(), '0');
  return text + e;
}

std::string specialText(double value) {
  // Tested first because a comparison with NaN is false, which would make it "INF".
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

std::string generalText(double value, int precision) {
  if (!std::isfinite(value)) return specialText(value);
  Decimal d = toDecimal(value);
  // Rounding comes before the range test because it can raise the exponent: 999.5 to three digits
  // becomes 1000, which no longer fits three digits and is written "1E3".
  roundTo(d, precision);
  if (d.digits.empty()) return "0";
  // The lower limit keeps up to three zeros after the point: 0.0001 has exponent -3 and is written
  // out, while 0.00001 has -4 and becomes "1E-5".
  if (d.exponent > precision || d.exponent < -3) return exponentText(d, precision, 0, true);
  std::string text = sign(d);
  if (d.exponent <= 0) {
    text += "0.";
    text.append(size_t(-d.exponent), '0');
    return text + d.digits;
  }
  for (int i = 0; i < d.exponent; ++i) text += digitAt(d, i);
  if (int(d.digits.size()) > d.exponent) text += "." + d.digits.substr(size_t(d.exponent));
  return text;
}

// One pass over the format: run copies plain text and hands each specifier to spec, which reads
// the modifiers and lets convert make the text. All of them draw arguments through argIndex_, so
// the order of the next() calls decides which argument goes where.
class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArgument> args) : format_(format), args_(args) {}

  std::string run() {
    std::string out;
    size_t i = 0;
    while (i < format_.size()) {
      const size_t percent = format_.find('%', i);
      if (percent == std::string_view::npos) {
        out.append(format_.substr(i));
        break;
      }
      out.append(format_.substr(i, percent - i));
      i = percent + 1;
      if (i >= format_.size()) fail();
      if (format_[i] == '%') {
        out += '%';
        ++i;
      } else {
        out += spec(i);
      }
      // Checked after each specifier, since a short format can hold many specifiers that each ask
      // for a width of up to kMaxWidth.
      if (int64_t(out.size()) > kMaxSystemStringLength) throw SystemFunctionError("EOutOfMemory", "Out of memory");
    }
    return out;
  }

 private:
  [[noreturn]] void fail() const {
    throw SystemFunctionError("EConvertError",
                              "Format '" + std::string(format_) + "' invalid or incompatible with argument");
  }

  const FormatArgument& next() {
    // Also catches an "N:" index past the last argument, which spec stores without checking.
    if (argIndex_ >= args_.size()) fail();
    return args_[argIndex_++];
  }

  // A number of digits, or '*' taking the next argument; -1 when absent.
  int64_t number(size_t& i) {
    if (i < format_.size() && format_[i] == '*') {
      ++i;
      const FormatArgument& a = next();
      if (a.kind != FormatArgument::Kind::Integer) fail();
      if (a.integer > kMaxWidth) fail();
      // A negative '*' counts as absent: the width then pads nothing, and spec turns such a
      // precision into 0.
      return a.integer < 0 ? -1 : a.integer;
    }
    if (i >= format_.size() || format_[i] < '0' || format_[i] > '9') return -1;
    int64_t n = 0;
    while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      n = n * 10 + (format_[i++] - '0');
      // Testing after every digit keeps n small, so a long run of digits can't overflow it.
      if (n > kMaxWidth) fail();
    }
    return n;
  }

  static bool isInteger(const FormatArgument& a) {
    return a.kind == FormatArgument::Kind::Integer || a.kind == FormatArgument::Kind::Int64 ||
           a.kind == FormatArgument::Kind::Cardinal;
  }

  std::string spec(size_t& i) {
    // "%N:" selects the argument the specifier (and those after it) take.
    if (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      // Leading digits may be an index or a width, so they are read with a separate position. In
      // "%5d" no colon follows, i stays where it was, and the 5 is read again as the width.
      size_t after = i;
      const int64_t n = number(after);
      if (after < format_.size() && format_[after] == ':') {
        // Later specifiers go on from here: "%1:s %s" takes arguments 1 and 2, counted from 0.
        argIndex_ = size_t(n);
        i = after + 1;
      }
    }
    bool left = false;
    if (i < format_.size() && format_[i] == '-') {
      left = true;
      ++i;
    }
    // Width, precision and value take their arguments in that order, so "%*.*f" uses three.
    const int64_t width = number(i);
    int64_t precision = -1;
    if (i < format_.size() && format_[i] == '.') {
      ++i;
      precision = number(i);
      // A point without digits means precision 0, not the default: "%.s" gives empty text and
      // "%.f" no decimals.
      if (precision < 0) precision = 0;
    }
    if (i >= format_.size()) fail();
    const char type = format_[i++];
    std::string text = convert(type, precision);
    // The width is a minimum: longer text is never cut, and -1 for no width adds nothing.
    if (width > int64_t(text.size())) {
      if (left) text.append(size_t(width) - text.size(), ' ');
      else text.insert(0, size_t(width) - text.size(), ' ');
    }
    return text;
  }

  std::string convert(char type, int64_t precision) {
    switch (type) {
      case 'd': case 'D': case 'u': case 'U': {
        const FormatArgument& a = next();
        if (!isInteger(a)) fail();
        std::string digits;
        bool negative = false;
        if (type == 'u' || type == 'U') {
          // Delphi shows an Integer's bits as unsigned.
          const uint64_t v = a.kind == FormatArgument::Kind::Integer ? uint64_t(uint32_t(int32_t(a.integer)))
                                                                     : uint64_t(a.integer);
          digits = std::to_string(v);
        } else {
          negative = a.integer < 0;
          digits = std::to_string(a.integer);
          // The minus is taken off so that the zeros go between it and the digits: -5 with "%.3d"
          // gives "-005".
          if (negative) digits.erase(0, 1);
        }
        if (precision > int64_t(digits.size())) digits.insert(0, size_t(precision) - digits.size(), '0');
        return (negative ? "-" : "") + digits;
      }
      case 'x': case 'X': {
        const FormatArgument& a = next();
        if (!isInteger(a)) fail();
        // The kind sets how many bits show: -1 gives FFFFFFFF as an Integer and sixteen Fs as an
        // Int64. The letters are capitals for both 'x' and 'X'.
        const uint64_t v = a.kind == FormatArgument::Kind::Integer ? uint64_t(uint32_t(int32_t(a.integer)))
                                                                   : uint64_t(a.integer);
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(v));
        std::string digits = buffer;
        if (precision > int64_t(digits.size())) digits.insert(0, size_t(precision) - digits.size(), '0');
        return digits;
      }
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'n': case 'N': {
        const FormatArgument& a = next();
        // Whole numbers aren't converted: "%f" with an Integer argument is the format error.
        if (a.kind != FormatArgument::Kind::Extended) fail();
        const double v = a.extended;
        // Setting this bit makes an ASCII letter lower case, so the tests below need one form
        // only.
        const char t = char(type | 0x20);
        if (!std::isfinite(v)) return specialText(v);
        if (t == 'f' || t == 'n') {
          const int decimals = int(precision < 0 ? 2 : std::min<int64_t>(precision, kMaxDigits));
          return fixedText(v, decimals, t == 'n');
        }
        int digits = int(precision < 0 ? kDefaultGeneralPrecision : std::min<int64_t>(precision, kMaxDigits));
        if (digits < 1) digits = 1;
        if (t == 'g') return generalText(v, digits);
        Decimal d = toDecimal(v);
        roundTo(d, digits);
        // Precision counts all significant digits, not just those after the point: 1234.5 with
        // "%.3e" gives "1.23E+003".
        return exponentText(d, digits, 3, false);
      }
      case 's': case 'S': {
        const FormatArgument& a = next();
        std::string text;
        if (a.kind == FormatArgument::Kind::String) text = a.text;
        else if (a.kind == FormatArgument::Kind::Char) text = std::string(1, char(a.integer));
        else fail();
        // For text the precision is a maximum length in bytes.
        if (precision >= 0 && precision < int64_t(text.size())) text.resize(size_t(precision));
        return text;
      }
      default:
        fail();
    }
  }

  std::string_view format_;
  std::span<const FormatArgument> args_;
  size_t argIndex_ = 0;
};

}  // namespace

std::string ScriptFloatToStr(double value) { return generalText(value, kDefaultGeneralPrecision); }

std::string ScriptFormat(std::string_view format, std::span<const FormatArgument> args) {
  return Formatter(format, args).run();
}
