#include "setup/wizard/dir_validation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/fake_system_api.h"

namespace {

constexpr int kAccepted = -1;
const TLeadBytes kAscii{};

TLeadBytes ShiftJisLeadBytes() {
  TLeadBytes leadBytes{};
  for (int c = 0x81; c <= 0x9F; ++c) AddLeadByte(leadBytes, uint8_t(c));
  for (int c = 0xE0; c <= 0xFC; ++c) AddLeadByte(leadBytes, uint8_t(c));
  return leadBytes;
}

struct DirCase {
  const char* what;
  std::string edit;
  bool uncAllowed, rootAllowed;
  std::string text;  // written back into the edit
  int message;
};

const std::string k237(237, 'a');

const DirCase kDirCases[] = {
    {"240 characters", "C:\\" + k237, true, false, "C:\\" + k237, kAccepted},
    {"241 characters", "C:\\" + k237 + "b", true, false, "C:\\" + k237 + "b", Msg::DirNameTooLong},
    {"240 once normalised", "  C:\\\\" + k237 + "\\\\ ", true, false, "C:\\" + k237, kAccepted},
    {"the shortest local folder", "C:\\a", true, false, "C:\\a", kAccepted},
    {"lower-case drive, slashes", "c:/dir//sub/", true, false, "c:\\dir\\sub", kAccepted},
    {"root not allowed", "C:\\", true, false, "C:\\", Msg::InvalidPath},
    {"root allowed", "C:\\", true, true, "C:\\", kAccepted},
    {"root keeps its backslash", "C:\\\\\\", true, true, "C:\\", kAccepted},
    {"root from slashes", " c:/ ", true, true, "c:\\", kAccepted},
    {"drive without backslash", "C:", true, true, "C:", Msg::InvalidPath},
    {"drive-relative", "C:dir", true, true, "C:dir", Msg::InvalidPath},
    {"no drive letter", "1:\\dir", true, false, "1:\\dir", Msg::InvalidPath},
    {"relative", "dir\\sub", true, false, "dir\\sub", Msg::InvalidPath},
    {"current drive's root", "\\dir", true, false, "\\dir", Msg::InvalidPath},
    {"empty", "   ", true, true, "", Msg::InvalidPath},
    {"missing drive", "D:\\dir", true, false, "D:\\dir", Msg::InvalidDrive},
    {"network path", "\\\\server\\share\\dir", true, false, "\\\\server\\share\\dir", kAccepted},
    {"network share itself", "\\\\server\\share\\", true, false, "\\\\server\\share", kAccepted},
    {"network path not allowed", "\\\\server\\share", false, false, "\\\\server\\share",
     Msg::NetworkPathNotAllowed},
    {"network path with slashes", "//server/share/dir", true, false, "\\\\server\\share\\dir", kAccepted},
    {"extra backslashes at the start", "\\\\\\\\server\\share", true, false, "\\\\server\\share", kAccepted},
    {"server without share", "\\\\server", true, false, "\\\\server", Msg::InvalidPath},
    {"server and backslash", "\\\\server\\", true, false, "\\\\server", Msg::InvalidPath},
    {"no server name", "\\\\\\share", true, false, "\\\\share", Msg::InvalidPath},
    {"backslashes only", "\\\\", true, true, "\\\\", Msg::InvalidPath},
    {"missing share", "\\\\server\\other\\dir", true, false, "\\\\server\\other\\dir", Msg::InvalidDrive},
    {"dot-dot element", "C:\\..\\Windows", true, false, "C:\\..\\Windows", Msg::InvalidDirName},
    {"dot element at the end", "C:\\dir\\.", true, false, "C:\\dir\\.", Msg::InvalidDirName},
    {"dots element with blanks", "C:\\dir\\ ...", true, false, "C:\\dir\\ ...", Msg::InvalidDirName},
    {"dots in a network path", "\\\\server\\share\\..", true, false, "\\\\server\\share\\..", Msg::InvalidDirName},
    {"dots within names", "C:\\a.\\...b\\.c", true, false, "C:\\a.\\...b\\.c", kAccepted},
    {"blank before a backslash", "C:\\dir \\sub", true, false, "C:\\dir \\sub", Msg::InvalidDirName},
    {"blank before the last backslash", "C:\\dir \\ ", true, false, "C:\\dir", kAccepted},
    {"blank inside a name", "C:\\My dir\\sub", true, false, "C:\\My dir\\sub", kAccepted},
    {"control character", "C:\\a\tb", true, false, "C:\\a\tb", Msg::InvalidDirName},
    {"code 31", "C:\\a\x1f", true, false, "C:\\a\x1f", Msg::InvalidDirName},
    {"colon", "C:\\a:b", true, false, "C:\\a:b", Msg::BadDirNameChars},
    {"asterisk", "C:\\a*", true, false, "C:\\a*", Msg::BadDirNameChars},
    {"question mark", "C:\\a?", true, false, "C:\\a?", Msg::BadDirNameChars},
    {"double quote", "C:\\\"a\"", true, false, "C:\\\"a\"", Msg::BadDirNameChars},
    {"less-than", "C:\\a<b", true, false, "C:\\a<b", Msg::BadDirNameChars},
    {"greater-than", "C:\\a>b", true, false, "C:\\a>b", Msg::BadDirNameChars},
    {"vertical bar", "C:\\a|b", true, false, "C:\\a|b", Msg::BadDirNameChars},
    {"colon in a server name", "\\\\ser:ver\\share", true, false, "\\\\ser:ver\\share", Msg::BadDirNameChars},
    {"too long before anything else", "C:\\..\\|" + k237, true, false, "C:\\..\\|" + k237, Msg::DirNameTooLong},
    {"invalid name before bad characters", "C:\\a|b \\c", true, false, "C:\\a|b \\c", Msg::InvalidDirName},
    {"bad characters before the drive", "D:\\a|b", true, false, "D:\\a|b", Msg::BadDirNameChars},
};

TEST(ValidateDirEdit, NormalisesAndRefusesWithTheMessageOfTheFirstRuleBroken) {
  FakeSystemApi fake;
  fake.addDir("\\\\server\\share");
  for (const DirCase& c : kDirCases) {
    SCOPED_TRACE(c.what);
    const TEditCheck check = ValidateDirEdit(c.edit, c.uncAllowed, c.rootAllowed, fake.api().files, kAscii);
    EXPECT_EQ(check.text, c.text);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.argument, c.message == Msg::BadDirNameChars ? kBadNameCharsList : "");
  }
}

TEST(ValidateDirEdit, ASecondByteIsNeverASeparatorNorABadCharacter) {
  // In Shift-JIS 0x5C and 0x7C follow a lead byte as the second half of a
  // character ("\x95\x5C" is one letter, not a letter and a backslash).
  const TLeadBytes sjis = ShiftJisLeadBytes();
  FakeSystemApi fake;
  const struct {
    std::string edit, text;
    int message;
  } cases[] = {
      {"C:\\\x95\\", "C:\\\x95\\", kAccepted},                 // its last byte stays
      {"C:\\\x95\\\\sub", "C:\\\x95\\\\sub", kAccepted},        // not a run of backslashes
      {"C:\\\x83|", "C:\\\x83|", kAccepted},
      {"C:\\ \x95\\", "C:\\ \x95\\", kAccepted},                // no blank before a backslash
      {"C:\\\x95\\\\\\", "C:\\\x95\\", kAccepted},              // the real one after it goes
      {"C:\\\x95\\ \\sub", "C:\\\x95\\ \\sub", Msg::InvalidDirName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    const TEditCheck check = ValidateDirEdit(c.edit, true, false, fake.api().files, sjis);
    EXPECT_EQ(check.text, c.text);
    EXPECT_EQ(check.message, c.message);
  }
  // Without the lead byte the same bytes are a backslash and a bar.
  EXPECT_EQ(ValidateDirEdit("C:\\\x83|", true, false, fake.api().files, kAscii).message, Msg::BadDirNameChars);
  EXPECT_EQ(ValidateDirEdit("C:\\\x95\\", true, false, fake.api().files, kAscii).text, "C:\\\x95");
}

TEST(ValidateDirEdit, TheRootMustBeAFolderTheSystemCanSee) {
  FakeSystemApi fake;
  fake.addDir("E:\\");
  fake.addDir("\\\\server\\share");
  EXPECT_TRUE(ValidateDirEdit("E:\\App", true, false, fake.api().files, kAscii).accepted());
  EXPECT_TRUE(ValidateDirEdit("\\\\SERVER\\Share\\App", true, false, fake.api().files, kAscii).accepted());
  fake.FailCall(FakeFacet::Files, 1, kErrorAccessDenied);
  EXPECT_EQ(ValidateDirEdit("E:\\App", true, false, fake.api().files, kAscii).message, Msg::InvalidDrive);
  fake.ClearFault();
  fake.addFile("\\\\server\\file");
  EXPECT_EQ(ValidateDirEdit("\\\\server\\file\\App", true, false, fake.api().files, kAscii).message,
            Msg::InvalidDrive);
}

TEST(ValidateDirEdit, TheMessageTextNamesTheEightCharacters) {
  std::vector<std::string> texts(kMessageCount);
  texts[Msg::BadDirNameChars] = "Not these:\r\n\r\n%1";
  texts[Msg::InvalidDrive] = "No drive";
  Messages messages;
  messages.ParseMessagesBlock(BuildMessagesBlock(texts));
  FakeSystemApi fake;
  EXPECT_EQ(ValidateDirEdit("C:\\a?", true, false, fake.api().files, kAscii).MessageText(messages),
            u"Not these:\r\n\r\n/ : * ? \" < > |");
  EXPECT_EQ(ValidateDirEdit("Q:\\a", true, false, fake.api().files, kAscii).MessageText(messages), u"No drive");
}

}  // namespace
