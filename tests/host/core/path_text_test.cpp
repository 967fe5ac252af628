// Names and paths in a double-byte code page: a second byte that looks like a
// backslash, a dot or a letter belongs to its character and is never split
// at or folded. Shift-JIS writes "表" as 0x95 0x5C and "ア" as 0x83 0x41.
#include "host/core/path_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

constexpr LeadBytes kShiftJis = {{0x81, 0x9F}, {0xE0, 0xFC}};
const LeadBytes kSingleByte;

const std::string kHyou = "\x95\x5C";  // trail byte 0x5C
const std::string kA = "\x83\x41";     // trail byte 'A'
const std::string kAa = "\x83\x61";    // the same lead byte, trail byte 'a'

struct SplitCase {
  std::string path;
  std::string folder, name;
};

TEST(PathText, SplitsAtTheLastBackslashThatIsACharacter) {
  const SplitCase cases[] = {
      {"C:\\Lectures\\" + kHyou + ".xvl", "C:\\Lectures\\", kHyou + ".xvl"},
      {"C:\\" + kHyou + "\\a.jpg", "C:\\" + kHyou + "\\", "a.jpg"},
      {kHyou, "", kHyou},
      {"C:\\a\\" + kHyou, "C:\\a\\", kHyou},
      {"C:\\a\\", "C:\\a\\", ""},
      {"name.txt", "", "name.txt"},
      {"", "", ""},
      // A lead byte at the very end has no second byte to take.
      {"C:\\a\\\x95", "C:\\a\\", "\x95"},
      {"\\", "\\", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FolderPart(c.path, kShiftJis), c.folder);
    EXPECT_EQ(NamePart(c.path, kShiftJis), c.name);
  }
  // The same bytes in a single-byte code page are a backslash.
  EXPECT_EQ(NamePart("C:\\Lectures\\" + kHyou + ".xvl", kSingleByte), ".xvl");
}

TEST(PathText, FindsOnlyWholeCharacters) {
  EXPECT_EQ(LastBackslash(kHyou + kHyou, kShiftJis), std::string::npos);
  EXPECT_EQ(LastBackslash("a\\" + kHyou, kShiftJis), 1u);
  EXPECT_EQ(LastBackslash("a\\" + kHyou, kSingleByte), 3u);
  EXPECT_EQ(LastDot("a.b.c", kShiftJis), 3u);
  EXPECT_EQ(LastDot("abc", kShiftJis), std::string::npos);
  EXPECT_EQ(LastSeparator("C:/a\\b/c", kShiftJis), 6u);
  EXPECT_EQ(LastSeparator("C:\\a/" + kHyou, kShiftJis), 4u);
  EXPECT_EQ(LastSeparator(kHyou, kShiftJis), std::string::npos);
}

TEST(PathText, TrailingBackslashIsAWholeCharacter) {
  const std::pair<std::string, bool> cases[] = {
      {"C:\\Temp\\", true}, {"C:\\Temp", false}, {"", false}, {"\\", true},
      {"C:\\" + kHyou, false}, {"C:\\" + kHyou + "\\", true},
  };
  for (const auto& [path, ends] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(EndsWithBackslash(path, kShiftJis), ends);
    EXPECT_EQ(WithBackslash(path, kShiftJis), ends ? path : path + "\\");
  }
  EXPECT_TRUE(EndsWithSeparator("C:/a/", kShiftJis));
  EXPECT_FALSE(EndsWithSeparator("C:/" + kHyou, kShiftJis));
}

struct CompareCase {
  std::string a, b;
  bool equal;
};

TEST(PathText, IgnoresTheCaseOfAsciiLettersOnly) {
  const CompareCase cases[] = {
      {"Image_Paste.JPG", "image_paste.jpg", true},
      {"SCENARIO", "Scenario", true},
      {"a", "ab", false},
      {"", "", true},
      {"[", "{", false},  // the bytes 0x20 apart that are no letters
      {"@", "`", false},
      {"\xC9", "\xE9", false},  // only ASCII letters fold
      {kA + ".jpg", kA + ".JPG", true},
      // The second bytes 'A' and 'a' make two different characters.
      {kA + ".jpg", kAa + ".jpg", false},
      {kHyou, kHyou, true},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(EqualsIgnoringCase(c.a, c.b, kShiftJis), c.equal);
    EXPECT_EQ(EqualsIgnoringCase(c.b, c.a, kShiftJis), c.equal);
  }
  EXPECT_TRUE(EqualsIgnoringCase(kA, kAa, kSingleByte));
}

TEST(PathText, StartsAndEndsOnCharacterBoundaries) {
  EXPECT_TRUE(StartsWithIgnoringCase("/DEMO 30", "/demo", kShiftJis));
  EXPECT_FALSE(StartsWithIgnoringCase("/dem", "/demo", kShiftJis));
  EXPECT_TRUE(StartsWithIgnoringCase(kA + "x", kA, kShiftJis));
  // "\x83" alone is half of the first character.
  EXPECT_FALSE(StartsWithIgnoringCase(kA + "x", "\x83", kShiftJis));
  EXPECT_TRUE(StartsWithIgnoringCase(kA + "x", "\x83", kSingleByte));

  EXPECT_TRUE(EndsWithIgnoringCase("IMAGE_A.JPG", ".jpg", kShiftJis));
  EXPECT_FALSE(EndsWithIgnoringCase("jpg", ".jpg", kShiftJis));
  EXPECT_TRUE(EndsWithIgnoringCase("x" + kA, kA, kShiftJis));
  // "A" here is the second byte of a character, not a letter of its own.
  EXPECT_FALSE(EndsWithIgnoringCase("x" + kA, "a", kShiftJis));
  EXPECT_FALSE(EndsWithIgnoringCase("x" + kA, "A", kShiftJis));
  EXPECT_TRUE(EndsWithIgnoringCase("x" + kA, "a", kSingleByte));
  EXPECT_TRUE(EndsWithIgnoringCase("abc", "", kShiftJis));
}

}  // namespace
