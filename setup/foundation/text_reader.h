// What every text input of ours shares, whoever reads it: a UTF-8 byte order
// mark at its start (many Windows editors write one) is no part of the text,
// and a character an input does not expect is named so that a reader can
// tell it: by its code point, or as a byte that is not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text without a leading UTF-8 byte order mark.
std::string_view SkipByteOrderMark(std::string_view text);

// The bytes of the well-formed UTF-8 character at text[pos]; 0 when the byte
// there does not begin one.
size_t Utf8CharacterLength(std::string_view text, size_t pos);

// The character that starts at text[pos]: 'x' for a printable ASCII
// character, U+XXXX for any other character written in UTF-8, and
// "byte $XX (not UTF-8)" for a byte that does not begin a well-formed UTF-8
// sequence. `length`, when given, receives the bytes the character takes.
std::string DescribeCharacter(std::string_view text, size_t pos, size_t* length = nullptr);
