// Parsing the values of a description's keys.
#include "tools/setupbuild/description_values.h"

#include "setup/foundation/number_text.h"
#include "setup/foundation/path_text.h"

// Turns the text of one key's value into a number, a version, a set of bits, a yes or no, or
// code-page text. The parsers take a TPair and, on bad input, write a diagnostic at valuePos, or
// at the offending word or character within it, and return nullopt. Name lookups share TNameTable,
// with NamesOf and joinNames supplying the suggestion or the list of choices for the message;
// ParseYesNoValue is such a lookup over two names.
std::vector<std::string> NamesOf(const TNameTable& table) {
  std::vector<std::string> names;
  for (const TNamedValue& entry : table) names.emplace_back(entry.name);
  return names;
}

namespace {

// Gives "a", "a or b" or "a, b or c"; the first entry is tested before the last, so a single name
// gets no " or ".
std::string joinNames(const TNameTable& table) {
  std::string list;
  for (size_t i = 0; i < table.size(); i++) {
    list += (i == 0 ? "" : i + 1 == table.size() ? " or " : ", ") + std::string(table[i].name);
  }
  return list;
}

std::optional<uint64_t> number(std::string_view text, uint64_t max) {
  if (!text.empty() && text[0] == '$') return ParseDigits(text.substr(1), 16, max);
  return ParseDigits(text, 10, max);
}

// "MAJOR.MINOR[.BUILD]" packed; nullopt when malformed.
std::optional<uint32_t> windowsVersion(std::string_view text) {
  uint64_t parts[3] = {0, 0, 0};
  size_t count = 0;
  size_t start = 0;
  while (count < 3) {
    const size_t dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    // Major and minor are held to 255 and the build to 65535, so "4.0.950" passes and "4.256" does
    // not.
    const auto value = ParseDigits(piece, 10, count == 2 ? 0xFFFF : 0xFF);
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
    if (count == 3) return std::nullopt;
  }
  if (count < 2) return std::nullopt;
  return PackWindowsVersion(uint32_t(parts[0]), uint32_t(parts[1]), uint32_t(parts[2]));
}

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::optional<int64_t> ParseNumberValue(const TPair& pair, int64_t min, uint64_t max, TDiagnostics& diagnostics) {
  std::string_view text = pair.value;
  const bool negative = !text.empty() && text[0] == '-' && min < 0;
  if (negative) text.remove_prefix(1);
  // The magnitude allowed after '-' is -min, formed in two steps because negating the lowest
  // int64_t would overflow: for min -128 it is 127 + 1 = 128.
  const auto value = number(text, negative ? uint64_t(-(min + 1)) + 1 : max);
  if (!value) {
    diagnostics.Error(pair.valuePos, "'" + pair.value + "' is no number that '" + pair.key +
                                         "' can take; write a decimal number from " + std::to_string(min) + " to " +
                                         std::to_string(max) + ", or $ and hexadecimal digits");
    return std::nullopt;
  }
  return negative ? -int64_t(*value) : int64_t(*value);
}

std::optional<TSetupVersionData> ParseVersionValue(const TPair& pair, TDiagnostics& diagnostics) {
  const size_t comma = pair.value.find(',');
  TSetupVersionData version;
  bool ok = comma != std::string::npos;
  if (ok) {
    const std::string win = trimmed(std::string_view(pair.value).substr(0, comma));
    std::string nt = trimmed(std::string_view(pair.value).substr(comma + 1));
    // "0" skips the parse and leaves WinVersion at its initial value; windowsVersion would refuse
    // it for lack of a minor part.
    if (win != "0") {
      const auto v = windowsVersion(win);
      ok = ok && v;
      if (v) version.WinVersion = *v;
    }
    // The lower-cased copy serves only to find the place, and the position holds in nt as well:
    // "5.0SP4" splits into "5.0" and "4".
    const size_t sp = AsciiLowerCase(nt).find("sp");
    if (sp != std::string::npos) {
      const std::string pack = nt.substr(sp + 2);
      nt = nt.substr(0, sp);
      const size_t dot = pack.find('.');
      const auto major = ParseDigits(pack.substr(0, dot), 10, 0xFF);
      const auto minor = dot == std::string::npos ? std::optional<uint64_t>(0) : ParseDigits(pack.substr(dot + 1), 10, 0xFF);
      // A service pack needs an NT version, so "0sp4" fails.
      ok = ok && major && minor && nt != "0";
      // Major goes in the high byte, minor in the low: "sp6.1" gives 6 * 256 + 1 = 1537.
      if (major && minor) version.NTServicePack = uint16_t(*major << 8 | *minor);
    }
    if (nt != "0") {
      const auto v = windowsVersion(nt);
      ok = ok && v;
      if (v) version.NTVersion = *v;
    }
  }
  if (!ok) {
    diagnostics.Error(pair.valuePos, "'" + pair.value + "' is no version range for '" + pair.key +
                                         "'; write the Windows 95 family's and the NT family's version, such as "
                                         "'4.0, 6.1' or '0, 5.0sp4' (0: not on that family)");
    return std::nullopt;
  }
  return version;
}

std::optional<uint64_t> ParseNameValue(const TPair& pair, const TNameTable& table, TDiagnostics& diagnostics) {
  for (const TNamedValue& entry : table) {
    if (SameTextAscii(entry.name, pair.value)) return entry.value;
  }
  const std::string nearest = NearestName(pair.value, NamesOf(table));
  diagnostics.Error(pair.valuePos, "unknown value '" + pair.value + "' for '" + pair.key + "'" +
                                       (nearest.empty() ? "; write " + joinNames(table)
                                                        : "; did you mean '" + nearest + "'?"));
  return std::nullopt;
}

std::vector<TValueWord> ValueWords(const std::string& value) {
  std::vector<TValueWord> words;
  for (size_t i = value.find_first_not_of(" \t"); i != std::string::npos; i = value.find_first_not_of(" \t", i)) {
    // The last word may have no blank after it; find_first_of then gives npos, and min brings that
    // down to the value's size.
    const size_t end = std::min(value.find_first_of(" \t", i), value.size());
    words.push_back({value.substr(i, end - i), i});
    i = end;
  }
  return words;
}

std::optional<uint64_t> ParseWordsValue(const TPair& pair, const TNameTable& table, const std::string& what,
                                        const std::string& where, TDiagnostics& diagnostics) {
  return ParseWordsValue(pair, table, what, where, {}, diagnostics);
}

std::optional<uint64_t> ParseWordsValue(const TPair& pair, const TNameTable& table, const std::string& what,
                                        const std::string& where, const std::vector<TDerivedWord>& derived,
                                        TDiagnostics& diagnostics) {
  uint64_t bits = 0;
  bool ok = true;
  // A bad word does not end the loop, so one run reports each of them; an empty value has no words
  // and gives 0, not nullopt.
  for (const auto& [word, i] : ValueWords(pair.value)) {
    bool found = false;
    for (const TNamedValue& entry : table) {
      if (SameTextAscii(entry.name, word)) {
        bits |= entry.value;
        found = true;
      }
    }
    for (const TDerivedWord& d : derived) {
      // A word already found in the table is not matched here, so the table wins where both hold
      // it.
      if (!found && SameTextAscii(d.word, word)) {
        diagnostics.Error(Advanced(pair.valuePos, i), "'" + word + "' follows from '" + d.fromKey + "'; leave it out of '" +
                                                          pair.key + "' and give '" + d.fromKey + "' instead");
        found = true;
        ok = false;
      }
    }
    if (!found) {
      const std::string nearest = NearestName(word, NamesOf(table));
      diagnostics.Error(Advanced(pair.valuePos, i),
                        "unknown " + what + " '" + word + "' " + where +
                            (nearest.empty() ? "; write " + joinNames(table) : "; did you mean '" + nearest + "'?"));
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return bits;
}

namespace {

// The characters of Windows-1252's bytes 0x80 to 0x9F (0: none).
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The UTF-8 sequence at i: its character and length, or length 0.
std::pair<char32_t, size_t> utf8At(std::string_view text, size_t i) {
  const auto b = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t lead = b(i);
  size_t length = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return {0, 0};
  // The mask drops the length bits: for lead 0xE2 and length 3, 0x7F >> 3 is 0x0F and leaves 2.
  // Continuation bytes 0x82 and 0xAC then take c to 0x82 and 0x20AC, the euro sign.
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; k++) {
    if ((b(i + k) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // Refuses characters spelt longer than needed, such as E0 80 80 for 0, and the surrogates, which
  // UTF-8 may not carry.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {0, 0};
  return {c, length};
}

}  // namespace

// ASCII is copied, a valid sequence is mapped to one byte, and a byte that starts no valid
// sequence passes unchanged, so both encodings may be mixed in one value. The result is never
// longer than the input, so the reserved size is enough.
std::optional<std::string> ParseTextValue(const TPair& pair, TDiagnostics& diagnostics) {
  const std::string& t = pair.value;
  std::string out;
  out.reserve(t.size());
  for (size_t i = 0; i < t.size();) {
    if (uint8_t(t[i]) < 0x80) {
      out += t[i++];
      continue;
    }
    const auto [c, length] = utf8At(t, i);
    if (length == 0) {
      out += t[i++];  // no UTF-8: a byte of the code page itself
      continue;
    }
    int byte = -1;
    // From 0xA0 up the code page and Unicode share their numbers: C3 A9 decodes to 0xE9 and
    // becomes byte 0xE9.
    if (c >= 0xA0 && c <= 0xFF) byte = int(c);
    for (int k = 0; k < 32 && byte < 0; k++) {
      // The 0 slots cannot match, since utf8At accepts no character below 0x80. 0x20AC sits at k =
      // 0 and becomes 0x80.
      if (kWindows1252High[k] == c) byte = 0x80 + k;
    }
    if (byte < 0) {
      diagnostics.Error(Advanced(pair.valuePos, i), "'" + t.substr(i, length) + "' in '" + pair.key +
                                                        "' is no character of Windows-1252, the code page of the "
                                                        "setup's texts; write it otherwise");
      return std::nullopt;
    }
    out += char(byte);
    i += length;
  }
  return out;
}

// An empty result means an error already reported, not "no", so a caller must test the optional
// itself before its value.
std::optional<bool> ParseYesNoValue(const TPair& pair, TDiagnostics& diagnostics) {
  static const TNameTable kYesNo = {{"yes", 1}, {"no", 0}};
  const auto value = ParseNameValue(pair, kYesNo, diagnostics);
  if (!value) return std::nullopt;
  return *value != 0;
}
