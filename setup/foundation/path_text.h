// Names and paths in 8-bit ANSI text, compared and split as Windows does.
// Names compare without regard to ASCII case and to nothing else, as the file
// system, the registry and INI files compare them. In a path "\" and "/" both
// separate folders, since Windows takes either; a ":" ends a drive, so the
// name of "C:x" is "x". A byte that follows a lead byte is the second half of
// a double-byte character and never a separator, whatever it reads as ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Bit c set: byte value c starts a double-byte character.
using TLeadBytes = std::array<uint8_t, 32>;
inline bool IsLeadByte(const TLeadBytes& leadBytes, uint8_t c) { return (leadBytes[c >> 3] >> (c & 7)) & 1; }
inline void AddLeadByte(TLeadBytes& leadBytes, uint8_t c) { leadBytes[c >> 3] |= uint8_t(1u << (c & 7)); }
// Where the character after the one at i starts: a lead byte takes the byte
// after it along, unless it is the last byte of the text.
inline size_t NextCharIndex(std::string_view text, size_t i, const TLeadBytes& leadBytes) {
  return IsLeadByte(leadBytes, static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? i + 2 : i + 1;
}

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
std::string AsciiLowerCase(std::string_view text);
std::string AsciiUpperCase(std::string_view text);
bool SameTextAscii(std::string_view a, std::string_view b);
// Negative, zero or positive as a sorts before, with or after b, letters
// compared as capitals ("_" sorts after "a"), as the class library sorts.
int CompareTextAscii(std::string_view a, std::string_view b);
bool StartsWithTextAscii(std::string_view text, std::string_view prefix);
bool EndsWithTextAscii(std::string_view text, std::string_view suffix);

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Where the name starts: after the last separator or drive colon, 0 when
// the path has neither.
size_t PathNameStart(std::string_view path, const TLeadBytes& leadBytes);
// "C:\dir\file.txt": name "file.txt", path "C:\dir\", dir "C:\dir",
// extension ".txt". The dir keeps the separator of a root ("C:\file" gives
// "C:\", "\file" gives "\") and is "C:" for "C:file".
std::string PathExtractName(std::string_view path, const TLeadBytes& leadBytes);
std::string PathExtractPath(std::string_view path, const TLeadBytes& leadBytes);
std::string PathExtractDir(std::string_view path, const TLeadBytes& leadBytes);
// From the last "." of the name on; empty when the name has none.
std::string PathExtractExt(std::string_view path, const TLeadBytes& leadBytes);
// The extension replaced, or added when the name has none.
std::string PathChangeExt(std::string_view path, std::string_view extension, const TLeadBytes& leadBytes);

// Length of the drive part: "C:" (2), "\\server\share" (up to the separator
// after the share), 0 for anything else. With significantSlash a separator
// that makes the path a root belongs to it ("C:\" 3, "\" 1).
size_t PathDrivePartLength(std::string_view path, const TLeadBytes& leadBytes, bool significantSlash);
// "C:" or "\\server\share"; empty when the path has neither.
std::string PathExtractDrive(std::string_view path, const TLeadBytes& leadBytes);
// True when the last character is a separator.
bool PathEndsWithSeparator(std::string_view path, const TLeadBytes& leadBytes);
// A backslash added unless the path is empty or already ends in a separator.
std::string AddBackslash(std::string_view path, const TLeadBytes& leadBytes);
// Every trailing separator removed, a root's too ("C:\" gives "C:").
std::string RemoveBackslash(std::string_view path, const TLeadBytes& leadBytes);
// Trailing separators removed, except the one of a root ("C:\", "\").
std::string RemoveBackslashUnlessRoot(std::string_view path, const TLeadBytes& leadBytes);
