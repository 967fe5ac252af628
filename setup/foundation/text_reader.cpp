// Byte order mark and character names for the text inputs. The decoder is
// strict (no overlong forms, no surrogates, nothing above U+10FFFF), so a
// name never claims a character that another reader would not see there.
#include "setup/foundation/text_reader.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The code point of the well-formed sequence at text[pos] and its length;
// length 0 when there is none.
uint32_t decode(std::string_view text, size_t pos, size_t& length) {
  length = 0;
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
  const uint8_t lead = byte(0);
  size_t need;
  uint32_t value;
  uint32_t least;
  if (lead < 0x80) {
    length = 1;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - pos <= need) return 0;
  for (size_t i = 1; i <= need; ++i) {
    if ((byte(i) & 0xC0u) != 0x80u) return 0;
    value = value << 6 | (byte(i) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  length = need + 1;
  return value;
}

}  // namespace

size_t Utf8CharacterLength(std::string_view text, size_t pos) {
  size_t length = 0;
  if (pos < text.size()) decode(text, pos, length);
  return length;
}

std::string_view SkipByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

std::string DescribeCharacter(std::string_view text, size_t pos, size_t* length) {
  size_t taken = 0;
  char buf[40];
  if (pos >= text.size()) {
    std::snprintf(buf, sizeof buf, "end of text");
  } else {
    const uint32_t value = decode(text, pos, taken);
    if (taken == 0) {
      taken = 1;
      std::snprintf(buf, sizeof buf, "byte $%02X (not UTF-8)", static_cast<unsigned>(static_cast<uint8_t>(text[pos])));
    } else if (value >= 0x20 && value < 0x7F) {
      std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(value));
    } else {
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(value));
    }
  }
  if (length) *length = taken;
  return buf;
}
