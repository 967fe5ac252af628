// Compiling a messages source. Format, line by line (UTF-8, LF or CRLF):
//   blank lines and lines whose first non-blank character is "#" are ignored;
//   INDEX=TEXT gives message INDEX (0..206) its text; blanks around the index,
//   the "=" and the text are ignored. Escapes in TEXT: \r \n \t \\, \s for a
//   blank that must stay at either end, \uXXXX for any other character.
// Every index must be given exactly once.
#include "setup/foundation/messages_source.h"

#include <array>
#include <optional>

#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/text_reader.h"

EMessagesSourceError::EMessagesSourceError(int line, const std::string& text)
    : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + text : text), line_(line) {}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The first byte of `s` that is not well-formed UTF-8, or npos.
size_t firstBadUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t length = Utf8CharacterLength(s, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendCodePoint(std::string& out, char16_t unit) { out += Utf16ToUtf8(std::u16string_view(&unit, 1)); }

std::string unescape(std::string_view text, int line) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      throw EMessagesSourceError(line, "control character " + DescribeCharacter(text, i) +
                                           " in the text; write it as \\uXXXX");
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i + 1 == text.size()) throw EMessagesSourceError(line, "bad escape: \"\\\" at the end of the line");
    const char e = text[++i];
    switch (e) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 's': out += ' '; break;
      case '\\': out += '\\'; break;
      case 'u': {
        uint32_t value = 0;
        bool ok = i + 4 < text.size();
        for (size_t k = 1; ok && k <= 4; ++k) {
          const int h = hexValue(text[i + k]);
          if (h < 0) ok = false;
          value = value << 4 | uint32_t(h);
        }
        if (!ok) throw EMessagesSourceError(line, "bad escape: \\u needs four hexadecimal digits");
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
          throw EMessagesSourceError(line, "bad escape: \\u" + std::string(text.substr(i + 1, 4)) +
                                               " is not a character a message can hold");
        }
        appendCodePoint(out, static_cast<char16_t>(value));
        i += 4;
        break;
      }
      default:
        throw EMessagesSourceError(line, std::string("bad escape: \\") + e);
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> CompileMessagesSource(std::string_view source) {
  std::array<std::optional<std::string>, kMessageCount> texts;
  std::array<int, kMessageCount> definedOn{};
  source = SkipByteOrderMark(source);

  int line = 0;
  while (!source.empty()) {
    ++line;
    const size_t lf = source.find('\n');
    std::string_view raw = source.substr(0, lf);
    source.remove_prefix(lf == std::string_view::npos ? source.size() : lf + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    const std::string_view content = trimBlanks(raw);
    if (content.empty() || content.front() == '#') continue;
    if (const size_t bad = firstBadUtf8(raw); bad != std::string_view::npos) {
      throw EMessagesSourceError(line, DescribeCharacter(raw, bad) + " at column " + std::to_string(bad + 1));
    }

    size_t pos = 0;
    uint64_t index = 0;
    while (pos < content.size() && content[pos] >= '0' && content[pos] <= '9') {
      if (index <= 1000000) index = index * 10 + uint64_t(content[pos] - '0');
      ++pos;
    }
    if (pos == 0) throw EMessagesSourceError(line, "expected INDEX=TEXT, found " + DescribeCharacter(content, 0));
    const std::string indexText(content.substr(0, pos));
    while (pos < content.size() && isBlank(content[pos])) ++pos;
    if (pos == content.size() || content[pos] != '=') {
      throw EMessagesSourceError(line, "expected \"=\" after the index " + indexText);
    }
    if (index >= uint64_t(kMessageCount)) {
      throw EMessagesSourceError(line, "index " + indexText + " is out of range 0..206");
    }
    if (texts[index]) {
      throw EMessagesSourceError(line, "message " + std::to_string(index) + " is already given on line " +
                                           std::to_string(definedOn[index]));
    }
    texts[index] = unescape(trimBlanks(content.substr(pos + 1)), line);
    definedOn[index] = line;
  }

  std::string missing;
  int missingCount = 0;
  for (int i = 0; i < kMessageCount; ++i) {
    if (texts[i]) continue;
    if (missingCount++ > 0) missing += ", ";
    missing += std::to_string(i);
  }
  if (missingCount == 1) throw EMessagesSourceError(0, "message " + missing + " is missing");
  if (missingCount > 1) throw EMessagesSourceError(0, "messages " + missing + " are missing");

  std::vector<std::string> out;
  out.reserve(kMessageCount);
  for (auto& text : texts) out.push_back(std::move(*text));
  return out;
}

std::string EscapeMessageText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}
