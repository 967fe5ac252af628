// Names compared and paths split as Windows does, with double-byte names of
// Shift-JIS whose second byte reads as a backslash or a brace.
#include "setup/foundation/path_text.h"

#include <gtest/gtest.h>

namespace {

// Shift-JIS: 0x81-0x9F and 0xE0-0xFC start a two-byte character. In it
// 0x95 0x5C and 0x83 0x5C end in a backslash, 0x83 0x7B in a brace.
TLeadBytes shiftJis() {
  TLeadBytes set{};
  for (int c = 0x81; c <= 0x9F; ++c) AddLeadByte(set, uint8_t(c));
  for (int c = 0xE0; c <= 0xFC; ++c) AddLeadByte(set, uint8_t(c));
  return set;
}
const TLeadBytes kNone{};
const TLeadBytes kShiftJis = shiftJis();

TEST(PathText, LeadByteSetAndCharacterSteps) {
  EXPECT_TRUE(IsLeadByte(kShiftJis, 0x81));
  EXPECT_TRUE(IsLeadByte(kShiftJis, 0xFC));
  EXPECT_FALSE(IsLeadByte(kShiftJis, 0x80));
  EXPECT_FALSE(IsLeadByte(kShiftJis, 0xA0));
  EXPECT_FALSE(IsLeadByte(kShiftJis, '\\'));
  EXPECT_EQ(NextCharIndex("a\x95\\b", 0, kShiftJis), 1u);
  EXPECT_EQ(NextCharIndex("a\x95\\b", 1, kShiftJis), 3u);
  EXPECT_EQ(NextCharIndex("a\x95\\b", 1, kNone), 2u);
  // A lead byte that ends the text has no second byte to take along.
  EXPECT_EQ(NextCharIndex("a\x95", 1, kShiftJis), 2u);
}

TEST(PathText, NamesCompareWithoutRegardToAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // sign of CompareTextAscii(a, b)
  };
  const Case cases[] = {
      {"Setup.EXE", "setup.exe", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"ab", "abc", -1},
      // Only letters fold: "[" and "{", "@" and "`" differ by the case bit.
      {"[", "{", -1},
      {"@", "`", -1},
      // Letters compare as capitals, so "_" sorts after every letter.
      {"_", "a", 1},
      {"a", "_", -1},
      // No ANSI letter folds: "\xC4" and "\xE4" are A and a with umlaut in 1252.
      {"\xC4", "\xE4", -1},
      {"\xE4", "\xC4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    const int order = CompareTextAscii(c.a, c.b);
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    EXPECT_EQ(SameTextAscii(c.a, c.b), c.order == 0);
  }
  EXPECT_EQ(AsciiLowerCase("MiXed [\xC4]"), "mixed [\xC4]");
  EXPECT_EQ(AsciiUpperCase("MiXed {\xE4}"), "MIXED {\xE4}");
}

TEST(PathText, PrefixesAndSuffixesIgnoreCase) {
  EXPECT_TRUE(StartsWithTextAscii("/LANG=de", "/lang="));
  EXPECT_TRUE(StartsWithTextAscii("/LANG=", "/lang="));
  EXPECT_FALSE(StartsWithTextAscii("/LAN", "/lang="));
  EXPECT_FALSE(StartsWithTextAscii("/LOG=x", "/lang="));
  EXPECT_TRUE(StartsWithTextAscii("anything", ""));
  EXPECT_TRUE(EndsWithTextAscii("SETUP-0.BIN", "-0.bin"));
  EXPECT_FALSE(EndsWithTextAscii("0.bin", "-0.bin"));
  EXPECT_FALSE(EndsWithTextAscii("setup-0.bim", "-0.bin"));
}

TEST(PathText, SplitsNamesFoldersAndExtensions) {
  struct Case {
    const char* path;
    const char* name;
    const char* withSeparator;  // PathExtractPath
    const char* dir;
    const char* ext;
  };
  const Case cases[] = {
      {"C:\\dir\\file.txt", "file.txt", "C:\\dir\\", "C:\\dir", ".txt"},
      {"C:\\file.txt", "file.txt", "C:\\", "C:\\", ".txt"},
      {"C:file", "file", "C:", "C:", ""},
      {"C:", "", "C:", "C:", ""},
      {"\\file", "file", "\\", "\\", ""},
      {"file", "file", "", "", ""},
      {"", "", "", "", ""},
      {"C:\\dir\\", "", "C:\\dir\\", "C:\\dir", ""},
      {"dir/sub/name.tar.gz", "name.tar.gz", "dir/sub/", "dir/sub", ".gz"},
      {"C:/file", "file", "C:/", "C:/", ""},
      {"C:\\dir.d\\name", "name", "C:\\dir.d\\", "C:\\dir.d", ""},
      {"C:\\dir\\.hidden", ".hidden", "C:\\dir\\", "C:\\dir", ".hidden"},
      {"C:\\dir\\name.", "name.", "C:\\dir\\", "C:\\dir", "."},
      {"\\\\server\\share\\f.dll", "f.dll", "\\\\server\\share\\", "\\\\server\\share", ".dll"},
      // Double-byte names: the backslash that ends a character is no separator.
      {"C:\\\x95\\", "\x95\\", "C:\\", "C:\\", ""},
      {"C:\\\x95\\\\x.txt", "x.txt", "C:\\\x95\\\\", "C:\\\x95\\", ".txt"},
      {"C:\\dir\\\x83\\.exe", "\x83\\.exe", "C:\\dir\\", "C:\\dir", ".exe"},
      {"\x83\\\x95\\", "\x83\\\x95\\", "", "", ""},
      // A lead byte at the end stands alone; the separator before it counts.
      {"C:\\a\\\x95", "\x95", "C:\\a\\", "C:\\a", ""},
      // A colon after a lead byte is part of its character, not a drive.
      {"\x95:x", "\x95:x", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExtractName(c.path, kShiftJis), c.name);
    EXPECT_EQ(PathExtractPath(c.path, kShiftJis), c.withSeparator);
    EXPECT_EQ(PathExtractDir(c.path, kShiftJis), c.dir);
    EXPECT_EQ(PathExtractExt(c.path, kShiftJis), c.ext);
  }
  // Without the lead bytes the same byte is a separator.
  EXPECT_EQ(PathExtractName("C:\\\x95\\", kNone), "");
  EXPECT_EQ(PathExtractDir("C:\\dir\\\x83\\.exe", kNone), "C:\\dir\\\x83");
}

TEST(PathText, ChangesOnlyTheExtensionOfTheName) {
  struct Case {
    const char* path;
    const char* ext;
    const char* changed;
  };
  const Case cases[] = {
      {"C:\\App\\unins000.exe", ".msg", "C:\\App\\unins000.msg"},
      {"C:\\App.v2\\unins000", ".msg", "C:\\App.v2\\unins000.msg"},
      {"C:\\App\\a.b.exe", ".msg", "C:\\App\\a.b.msg"},
      {"/tmp/x.y/prog", ".msg", "/tmp/x.y/prog.msg"},
      {"C:prog", ".dat", "C:prog.dat"},
      {"C:\\App\\setup.exe", "", "C:\\App\\setup"},
      {"C:\\\x95\\", ".msg", "C:\\\x95\\.msg"},
      {"C:\\\x83\\.x", ".msg", "C:\\\x83\\.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathChangeExt(c.path, c.ext, kShiftJis), c.changed);
  }
}

TEST(PathText, DrivesRootsAndTrailingSeparators) {
  struct Case {
    const char* path;
    const char* drive;
    const char* unlessRoot;  // RemoveBackslashUnlessRoot
    const char* removed;     // RemoveBackslash
    const char* added;       // AddBackslash
  };
  const Case cases[] = {
      {"C:\\dir\\file", "C:", "C:\\dir\\file", "C:\\dir\\file", "C:\\dir\\file\\"},
      {"C:\\dir\\\\", "C:", "C:\\dir", "C:\\dir", "C:\\dir\\\\"},
      {"C:\\", "C:", "C:\\", "C:", "C:\\"},
      {"C:", "C:", "C:", "C:", "C:\\"},
      {"C:/dir/", "C:", "C:/dir", "C:/dir", "C:/dir/"},
      {"C:/", "C:", "C:/", "C:", "C:/"},
      {"\\\\server\\share\\dir", "\\\\server\\share", "\\\\server\\share\\dir", "\\\\server\\share\\dir",
       "\\\\server\\share\\dir\\"},
      {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\share", "\\\\server\\share",
       "\\\\server\\share\\"},
      {"//server/share/x", "//server/share", "//server/share/x", "//server/share/x", "//server/share/x\\"},
      {"\\dir\\", "", "\\dir", "\\dir", "\\dir\\"},
      {"\\", "", "\\", "", "\\"},
      {"relative\\", "", "relative", "relative", "relative\\"},
      {"", "", "", "", ""},
      // A trail byte 0x5C ends a character, not the path.
      {"C:\\\x95\\", "C:", "C:\\\x95\\", "C:\\\x95\\", "C:\\\x95\\\\"},
      {"C:\\\x95\\\\\\", "C:", "C:\\\x95\\", "C:\\\x95\\", "C:\\\x95\\\\\\"},
      {"\x95:\\x", "", "\x95:\\x", "\x95:\\x", "\x95:\\x\\"},
      {"\\\\srv\\\x95\\\\x", "\\\\srv\\\x95\\", "\\\\srv\\\x95\\\\x", "\\\\srv\\\x95\\\\x", "\\\\srv\\\x95\\\\x\\"},
      {"\x95", "", "\x95", "\x95", "\x95\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExtractDrive(c.path, kShiftJis), c.drive);
    EXPECT_EQ(RemoveBackslashUnlessRoot(c.path, kShiftJis), c.unlessRoot);
    EXPECT_EQ(RemoveBackslash(c.path, kShiftJis), c.removed);
    EXPECT_EQ(AddBackslash(c.path, kShiftJis), c.added);
  }
  EXPECT_TRUE(PathEndsWithSeparator("C:\\\x95\\", kNone));
  EXPECT_FALSE(PathEndsWithSeparator("C:\\\x95\\", kShiftJis));
  EXPECT_TRUE(PathEndsWithSeparator("C:\\\x95\\/", kShiftJis));
  EXPECT_FALSE(PathEndsWithSeparator("", kShiftJis));
}

TEST(PathText, RootsCountTheirSeparator) {
  EXPECT_EQ(PathDrivePartLength("C:\\x", kNone, true), 3u);
  EXPECT_EQ(PathDrivePartLength("C:\\x", kNone, false), 2u);
  EXPECT_EQ(PathDrivePartLength("\\x", kNone, true), 1u);
  EXPECT_EQ(PathDrivePartLength("\\x", kNone, false), 0u);
  EXPECT_EQ(PathDrivePartLength("\\\\server\\share\\x", kNone, true), 14u);
  EXPECT_EQ(PathDrivePartLength("\\\\server", kNone, true), 8u);
}

}  // namespace
