#include "setup/wizard/group_validation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kAccepted = -1;
const TLeadBytes kAscii{};

struct GroupCase {
  const char* what;
  std::string edit;
  std::string text;  // written back into the edit
  int message;
};

const std::string k120(120, 'g');

const GroupCase kGroupCases[] = {
    {"a group", "My Program", "My Program", kAccepted},
    {"a group and subgroup", "Vendor\\My Program", "Vendor\\My Program", kAccepted},
    {"120 characters", k120, k120, kAccepted},
    {"121 characters", k120 + "h", k120 + "h", Msg::StartMenuFolderNameTooLong},
    {"120 once normalised", " \\\\" + k120 + "//", k120, kAccepted},
    {"separators and blanks around", "  /\\Vendor//Sub\\\\App\\ ", "Vendor\\Sub\\App", kAccepted},
    {"blank after a leading backslash", " \\ Vendor", "Vendor", kAccepted},
    {"blank before the last backslash", "Vendor \\ ", "Vendor", kAccepted},
    {"blank before a backslash", "Vendor \\App", "Vendor \\App", Msg::InvalidStartMenuFolderName},
    {"control character", "Ven\tdor", "Ven\tdor", Msg::InvalidStartMenuFolderName},
    {"code 31", "\x1f", "\x1f", Msg::InvalidStartMenuFolderName},
    {"empty", "", "", Msg::MustEnterStartMenuFolderName},
    {"blanks", "    ", "", Msg::MustEnterStartMenuFolderName},
    {"separators only", " \\/ \\ ", "", Msg::MustEnterStartMenuFolderName},
    {"colon", "C:Vendor", "C:Vendor", Msg::BadStartMenuFolderChars},
    {"asterisk", "Vendor*", "Vendor*", Msg::BadStartMenuFolderChars},
    {"question mark", "Vendor?", "Vendor?", Msg::BadStartMenuFolderChars},
    {"double quote", "\"Vendor\"", "\"Vendor\"", Msg::BadStartMenuFolderChars},
    {"less-than", "<Vendor", "<Vendor", Msg::BadStartMenuFolderChars},
    {"greater-than", "Vendor>", "Vendor>", Msg::BadStartMenuFolderChars},
    {"vertical bar", "Ven|dor", "Ven|dor", Msg::BadStartMenuFolderChars},
    {"slash made a backslash", "Vendor/App", "Vendor\\App", kAccepted},
    {"too long before anything else", "..\\|" + k120, "..\\|" + k120, Msg::StartMenuFolderNameTooLong},
    {"invalid before bad characters", "a|b \\c", "a|b \\c", Msg::InvalidStartMenuFolderName},
    // Elements of dots only would lead out of the Start menu folder.
    {"dot-dot", "..", "..", Msg::InvalidStartMenuFolderName},
    {"climbing out", "..\\..\\Startup", "..\\..\\Startup", Msg::InvalidStartMenuFolderName},
    {"dot-dot after a slash", "/../Evil", "..\\Evil", Msg::InvalidStartMenuFolderName},
    {"dot element inside", "Vendor\\.\\App", "Vendor\\.\\App", Msg::InvalidStartMenuFolderName},
    {"dots at the end", "Vendor\\...", "Vendor\\...", Msg::InvalidStartMenuFolderName},
    {"dots with a blank before", "Vendor\\ ..", "Vendor\\ ..", Msg::InvalidStartMenuFolderName},
    {"dots within names", "Vendor.\\.App\\a..b", "Vendor.\\.App\\a..b", kAccepted},
};

TEST(ValidateGroupEdit, NormalisesAndRefusesWithTheMessageOfTheFirstRuleBroken) {
  for (const GroupCase& c : kGroupCases) {
    SCOPED_TRACE(c.what);
    const TEditCheck check = ValidateGroupEdit(c.edit, false, kAscii);
    EXPECT_EQ(check.text, c.text);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.argument, c.message == Msg::BadStartMenuFolderChars ? kBadNameCharsList : "");
  }
}

TEST(ValidateGroupEdit, WithNoShortcutsChosenTheTextIsNotLookedAt) {
  for (const std::string& edit : {std::string(), std::string(" ..\\a|b\\ "), std::string(200, 'g')}) {
    const TEditCheck check = ValidateGroupEdit(edit, true, kAscii);
    EXPECT_TRUE(check.accepted());
    EXPECT_EQ(check.text, edit);
  }
}

TEST(ValidateGroupEdit, ASecondByteIsNeverASeparatorNorABadCharacter) {
  TLeadBytes sjis{};
  AddLeadByte(sjis, 0x95);
  AddLeadByte(sjis, 0x83);
  EXPECT_EQ(ValidateGroupEdit("Vendor\\\x95\\", false, sjis).text, "Vendor\\\x95\\");
  EXPECT_TRUE(ValidateGroupEdit("\x83|", false, sjis).accepted());
  EXPECT_EQ(ValidateGroupEdit("Vendor\\\x95\\", false, kAscii).text, "Vendor\\\x95");
  EXPECT_EQ(ValidateGroupEdit("\x83|", false, kAscii).message, Msg::BadStartMenuFolderChars);
}

TEST(ValidateGroupEdit, TheMessageTextNamesTheEightCharacters) {
  std::vector<std::string> texts(kMessageCount);
  texts[Msg::BadStartMenuFolderChars] = "Not these: %1";
  Messages messages;
  messages.ParseMessagesBlock(BuildMessagesBlock(texts));
  EXPECT_EQ(ValidateGroupEdit("a>b", false, kAscii).MessageText(messages), u"Not these: / : * ? \" < > |");
}

}  // namespace
