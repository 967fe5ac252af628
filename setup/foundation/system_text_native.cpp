// Native stand-ins: Windows-1252 as the ANSI code page and the texts of the
// few error codes that core tests meet.
#include "setup/foundation/system_text.h"

namespace {
// Windows-1252 0x80..0x9F; 0 marks the five undefined bytes.
const char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace

const TLeadBytes& SystemLeadBytes() {
  static const TLeadBytes none{};
  return none;
}

std::u16string AnsiToUtf16(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80 && c < 0xA0) {
      out.push_back(k1252High[c - 0x80] ? k1252High[c - 0x80] : char16_t(c));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i) {
      if (k1252High[i] == c) mapped = static_cast<char>(0x80 + i);
    }
    out.push_back(mapped);
  }
  return out;
}

std::string SystemErrorText(uint32_t code) {
  switch (code) {
    case 1: return "Incorrect function.";
    case 2: return "The system cannot find the file specified.";
    case 3: return "The system cannot find the path specified.";
    case 5: return "Access is denied.";
    case 29: return "The system cannot write to the specified device.";
    case 38: return "Reached the end of the file.";
    case 80: return "The file exists.";
    case 183: return "Cannot create a file when that file already exists.";
    default: return "";
  }
}
