// The byte order mark and the names of unexpected characters that every text
// input shows in its errors.
#include "setup/foundation/text_reader.h"

#include <gtest/gtest.h>

namespace {

// SkipByteOrderMark returns what follows EF BB BF when all three bytes stand at the start, and
// otherwise returns its input unchanged.
TEST(TextReader, SkipsOnlyAWholeLeadingByteOrderMark) {
  EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBFprocedure"), "procedure");
  EXPECT_EQ(SkipByteOrderMark("procedure"), "procedure");
  EXPECT_EQ(SkipByteOrderMark(""), "");
  EXPECT_EQ(SkipByteOrderMark("\xEF\xBB"), "\xEF\xBB");                       // cut short: not a mark
  EXPECT_EQ(SkipByteOrderMark("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");             // only at the start
  EXPECT_EQ(SkipByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");  // one mark, once
}

TEST(TextReader, NamesEachCharacterReadably) {
  struct Case {
    const char* what;
    // A std::string, not a const char*, because the NUL case holds one zero byte that a plain
    // literal would lose.
    std::string text;
    const char* name;
    size_t length;
  };
  // Malformed input is named by its first byte alone and has length 1: E2 82 gives "byte $E2", not
  // both bytes. A valid form is decoded: E2 82 AC gives 0x2000 + 0x80 + 0x2C = U+20AC.
  const Case kCases[] = {
      {"printable ASCII", "?", "'?'", 1},
      {"a control character", "\x01", "U+0001", 1},
      {"NUL", std::string(1, '\0'), "U+0000", 1},
      {"DEL", "\x7F", "U+007F", 1},
      {"two bytes", "\xC3\xA9", "U+00E9", 2},
      {"three bytes", "\xE2\x82\xAC", "U+20AC", 3},
      {"a byte order mark", "\xEF\xBB\xBF", "U+FEFF", 3},
      {"four bytes", "\xF0\x9F\x98\x80", "U+1F600", 4},
      {"Latin-1", "\xE9t\xE9", "byte $E9 (not UTF-8)", 1},
      {"a lone continuation byte", "\x80", "byte $80 (not UTF-8)", 1},
      {"cut short", "\xE2\x82", "byte $E2 (not UTF-8)", 1},
      {"an overlong form", "\xC0\xAF", "byte $C0 (not UTF-8)", 1},
      {"an overlong three-byte form", "\xE0\x80\xAF", "byte $E0 (not UTF-8)", 1},
      {"a surrogate", "\xED\xA0\x80", "byte $ED (not UTF-8)", 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "byte $F4 (not UTF-8)", 1},
      {"a bad second byte", "\xC3(", "byte $C3 (not UTF-8)", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // No case expects 99, so a call that leaves length unset fails below.
    size_t length = 99;
    EXPECT_EQ(DescribeCharacter(c.text, 0, &length), c.name);
    EXPECT_EQ(length, c.length);
    // Only the names of malformed bytes begin with 'b'. For those Utf8CharacterLength must answer
    // 0, although DescribeCharacter reports a length of 1.
    EXPECT_EQ(Utf8CharacterLength(c.text, 0), c.name[0] == 'b' ? 0u : c.length);
  }
  EXPECT_EQ(DescribeCharacter("ab\xC3\xA9", 2), "U+00E9");
  // An offset equal to the size is valid input and gets its own name.
  EXPECT_EQ(DescribeCharacter("ab", 2), "end of text");
}

}  // namespace
