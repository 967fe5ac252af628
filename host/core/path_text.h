// Names and paths as 8-bit text in the system's ANSI code page: comparison
// that ignores the case of ASCII letters, and the last backslash, dot or
// slash of a path. In a double-byte code page the second byte of a character
// can be any of those, or a letter (Shift-JIS writes a character as 0x95
// 0x5C), so every search walks the text from its start, a character at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The longest path the system's 8-bit file calls take.
constexpr size_t kLongestAnsiPath = 259;

// The bytes that begin a two-byte character; none in a single-byte code page.
class LeadBytes {
 public:
  struct Range {
    uint8_t first, last;  // both included
  };
  constexpr LeadBytes() = default;
  constexpr LeadBytes(std::initializer_list<Range> ranges) {
    for (const Range& range : ranges) Add(range);
  }
  constexpr void Add(Range range) {
    for (unsigned byte = range.first; byte <= range.last; ++byte) bits_[byte / 8] |= uint8_t(1u << (byte % 8));
  }
  constexpr bool Has(unsigned char byte) const { return (bits_[byte / 8] >> (byte % 8)) & 1u; }
  constexpr bool Has(char byte) const { return Has(static_cast<unsigned char>(byte)); }

 private:
  std::array<uint8_t, 32> bits_{};
};

// The lead bytes of the system's ANSI code page, read once; none natively.
const LeadBytes& AnsiLeadBytes();

// Equal but for the case of ASCII letters; the second byte of a double-byte
// character is compared as it is.
bool EqualsIgnoringCase(std::string_view a, std::string_view b, const LeadBytes& lead = AnsiLeadBytes());
bool StartsWithIgnoringCase(std::string_view text, std::string_view start, const LeadBytes& lead = AnsiLeadBytes());
// Also false when the end would begin in the middle of a character.
bool EndsWithIgnoringCase(std::string_view text, std::string_view end, const LeadBytes& lead = AnsiLeadBytes());

// Where the last character `c` (an ASCII character) of text stands; npos
// when there is none.
size_t LastCharacter(std::string_view text, char c, const LeadBytes& lead = AnsiLeadBytes());
inline size_t LastBackslash(std::string_view path, const LeadBytes& lead = AnsiLeadBytes()) {
  return LastCharacter(path, '\\', lead);
}
inline size_t LastDot(std::string_view text, const LeadBytes& lead = AnsiLeadBytes()) {
  return LastCharacter(text, '.', lead);
}
// The last backslash or forward slash, for paths the system's calls take
// with either.
size_t LastSeparator(std::string_view path, const LeadBytes& lead = AnsiLeadBytes());

// Whether the path's last character is a backslash (or either separator).
inline bool EndsWithBackslash(std::string_view path, const LeadBytes& lead = AnsiLeadBytes()) {
  return !path.empty() && LastBackslash(path, lead) == path.size() - 1;
}
inline bool EndsWithSeparator(std::string_view path, const LeadBytes& lead = AnsiLeadBytes()) {
  return !path.empty() && LastSeparator(path, lead) == path.size() - 1;
}
// The path with a backslash at its end, added unless it has one; an empty
// path becomes a lone backslash.
std::string WithBackslash(std::string path, const LeadBytes& lead = AnsiLeadBytes());

// A path split at its last backslash: the folder up to and including it
// (empty when there is none) and the name after it (the whole path then).
std::string_view FolderPart(std::string_view path, const LeadBytes& lead = AnsiLeadBytes());
std::string_view NamePart(std::string_view path, const LeadBytes& lead = AnsiLeadBytes());
