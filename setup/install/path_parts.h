// Drive parts and trailing backslashes of Windows paths, aware of double-byte
// characters: a backslash that is the second byte of one is no separator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Bit c set: byte value c starts a double-byte character.
using TLeadBytes = std::array<uint8_t, 32>;
inline bool IsLeadByte(const TLeadBytes& leadBytes, uint8_t c) { return (leadBytes[c >> 3] >> (c & 7)) & 1; }

// Length of the drive part: "C:" (2), "\\server\share" (up to the backslash
// after the share), 0 for anything else. With significantSlash a slash that
// makes the path a root belongs to it ("C:\" 3, "\" 1).
size_t PathDrivePartLength(std::string_view path, const TLeadBytes& leadBytes, bool significantSlash);
// "C:" or "\\server\share"; empty when the path has neither.
std::string PathExtractDrive(std::string_view path, const TLeadBytes& leadBytes);
// True when the last character (not a trail byte) is a backslash.
bool PathEndsWithBackslash(std::string_view path, const TLeadBytes& leadBytes);
// Trailing backslashes removed, except the one of a root ("C:\", "\").
std::string RemoveBackslashUnlessRoot(std::string_view path, const TLeadBytes& leadBytes);
std::string AddBackslash(std::string_view path, const TLeadBytes& leadBytes);
