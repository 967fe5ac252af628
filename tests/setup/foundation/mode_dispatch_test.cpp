// The mode decision, the uninstaller's switch table and the messages lookup of
// a program file, on command lines and files the tests make.
#include "setup/foundation/mode_dispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "tests/common/test_paths.h"
#include "tests/common/raised_text.h"

namespace {

// The tail is joined as raw command-line text, so quotes in it are still taken apart by
// TCommandLine. The program path is given separately, and tests that read no program file leave it
// at the default.
TCommandLine Line(const std::string& tail, const std::string& programPath = "C:\\none\\setup.exe") {
  return TCommandLine("setup.exe " + tail, programPath);
}

// A stand-in program file: a DOS-header-sized start with the marker at 0x30.
std::string ProgramBytes(const std::string& marker, size_t size = 1024) {
  // The size must reach past the marker, which starts at byte 48; a 4-byte marker needs at least
  // 52.
  std::string bytes(size, '\0');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // A changing pattern keeps the end of the file, where a trailer is looked for, from being all
  // zeros.
  for (size_t i = 64; i < size; ++i) bytes[i] = static_cast<char>(i * 7);
  // As many bytes are replaced as the marker has, so the file keeps the requested size and later
  // offsets hold.
  bytes.replace(0x30, marker.size(), marker);
  return bytes;
}

std::vector<std::string> SampleTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kMessageCount; ++i) texts.push_back("Message " + std::to_string(i));
  // Three texts stand apart from the numbered rest: a plain one, one with a non-ASCII letter to
  // show the UTF-8 decoding, and an empty one.
  texts[Msg::ErrorTitle] = "Error";
  texts[Msg::UninstallAppTitle] = "Uninstall \xc3\xa9";  // UTF-8 e acute
  texts[Msg::BevelText] = "";
  return texts;
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ModeDecision, ParametersDecideFirstMatchWins) {
  // The order on the command line decides, not an order of the modes. A switch must match a whole
  // parameter, so neither "/UNINSTMODEX" nor "/REGSVRMODE=1" counts. Letter case is ignored,
  // quotes are removed first, and an empty parameter does not end the search.
  struct Case {
    const char* tail;
    std::optional<SetupMode> mode;
  } cases[] = {
      {"/uninstmode", SetupMode::Uninstaller},
      {"/UNINSTMODE /REGSVRMODE", SetupMode::Uninstaller},
      {"/x /RegSvrMode /UNINSTMODE", SetupMode::Registration},
      {"a \"\" \"/REGSVRMODE\"", SetupMode::Registration},
      {"/UNINSTMODEX /REGSVRMODE=1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(ModeFromParams(Line(c.tail)), c.mode);
  }
}

TEST(ModeDecision, MarkerIsComparedExactly) {
  // Unlike the switches, the marker is case-sensitive, and all four bytes must match. Whatever
  // else stands there means Installer, so the decision has no failing case.
  struct Case {
    std::array<char, 4> marker;
    SetupMode mode;
  } cases[] = {
      {{'Z', 'e', 'U', 'n'}, SetupMode::Uninstaller},
      {{'Z', 'e', 'R', 'S'}, SetupMode::Registration},
      {{'z', 'e', 'u', 'n'}, SetupMode::Installer},
      {{'Z', 'e', 'U', '\0'}, SetupMode::Installer},
      {{'\0', '\0', '\0', '\0'}, SetupMode::Installer},
  };
  for (const auto& c : cases) {
    // The array has no closing NUL, so the length is given.
    SCOPED_TRACE(std::string(c.marker.data(), 4));
    EXPECT_EQ(ModeFromMarker(c.marker), c.mode);
  }
}

TEST(ModeDecision, ReadsTheMarkerOfTheProgramFileOnlyWithoutModeSwitch) {
  ScratchDir dir;
  std::string uninstaller = dir.file("unins000.exe");
  std::string plain = dir.file("setup.exe");
  WriteWholeFile(uninstaller, ProgramBytes("ZeUn"));
  // The literal converts up to its first NUL, so only the byte 80 is placed; the three zeros after
  // it come from the fill of the file.
  WriteWholeFile(plain, ProgramBytes("\x80\0\0\0"));
  EXPECT_EQ(DecideSetupMode(RealSystemFiles(), Line("", uninstaller)), SetupMode::Uninstaller);
  // The switch wins over the marker in both directions: a registration run from an uninstaller
  // file here, an uninstaller run from a plain file below.
  EXPECT_EQ(DecideSetupMode(RealSystemFiles(), Line("/Log /REGSVRMODE", uninstaller)), SetupMode::Registration);
  EXPECT_EQ(DecideSetupMode(RealSystemFiles(), Line("", plain)), SetupMode::Installer);
  EXPECT_EQ(DecideSetupMode(RealSystemFiles(), Line("/uninstmode /REGSVRMODE", plain)), SetupMode::Uninstaller);
  // A mode switch needs no readable program file at all.
  EXPECT_EQ(DecideSetupMode(RealSystemFiles(), Line("/REGSVRMODE", dir.file("missing.exe"))), SetupMode::Registration);
}

TEST(ModeDecision, UnreadableProgramFileRaises) {
  ScratchDir dir;
  std::string shortFile = dir.file("short.exe");
  // 0x33 bytes end at index 50, while the marker takes 48 to 51. A partly read marker must raise
  // an error and not fall back to Installer.
  WriteWholeFile(shortFile, ProgramBytes("ZeUn").substr(0, 0x33));  // marker cut by one byte
  EXPECT_THROW(DecideSetupMode(RealSystemFiles(), Line("", shortFile)), EFileError);
  EXPECT_THROW(DecideSetupMode(RealSystemFiles(), Line("", dir.file("missing.exe"))), EFileError);
}

TEST(UninstallSwitches, TableInItsOrder) {
  // Each row carries its own check, because the switches set different fields. A later /Log
  // without a name clears an earlier one, "/Log=" still turns logging on, and longer words such as
  // "/Logfile" or "/SILENTLY" match nothing. Window numbers may be decimal or hexadecimal after a
  // dollar sign.
  struct Case {
    const char* tail;
    std::function<void(const UninstallSwitches&)> check;
  } cases[] = {
      {"", [](const UninstallSwitches& s) {
         EXPECT_FALSE(s.logging || s.silent || s.verySilent || s.noRestart || s.secondPhase ||
                      s.suppressMsgBoxesGiven);
         EXPECT_EQ(s.firstPhaseWnd, 0u);
         EXPECT_EQ(s.debugWnd, 0u);
       }},
      {"/log", [](const UninstallSwitches& s) { EXPECT_TRUE(s.logging); EXPECT_EQ(s.logFileName, ""); }},
      {"/LOG=\"C:\\a b\\u.txt\"",
       [](const UninstallSwitches& s) { EXPECT_TRUE(s.logging); EXPECT_EQ(s.logFileName, "C:\\a b\\u.txt"); }},
      {"/Log=", [](const UninstallSwitches& s) { EXPECT_TRUE(s.logging); EXPECT_EQ(s.logFileName, ""); }},
      {"/Log=x.txt /Log", [](const UninstallSwitches& s) { EXPECT_EQ(s.logFileName, ""); }},
      {"/Logfile /Log-", [](const UninstallSwitches& s) { EXPECT_FALSE(s.logging); }},
      {"/SECONDPHASE=\"C:\\My App\\unins000.exe\"",
       [](const UninstallSwitches& s) {
         EXPECT_TRUE(s.secondPhase);
         EXPECT_EQ(s.firstPhasePath, "C:\\My App\\unins000.exe");
       }},
      {"/FIRSTPHASEWND=$1a2B", [](const UninstallSwitches& s) { EXPECT_EQ(s.firstPhaseWnd, 0x1a2bu); }},
      {"/firstphasewnd=4660", [](const UninstallSwitches& s) { EXPECT_EQ(s.firstPhaseWnd, 4660u); }},
      {"/DEBUGWND=131072", [](const UninstallSwitches& s) { EXPECT_EQ(s.debugWnd, 131072u); }},
      {"/silent /VERYSILENT /norestart",
       [](const UninstallSwitches& s) { EXPECT_TRUE(s.silent && s.verySilent && s.noRestart); }},
      {"/SILENTLY /VERYSILENT=1", [](const UninstallSwitches& s) { EXPECT_FALSE(s.silent || s.verySilent); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    c.check(ParseUninstallSwitches(Line(c.tail)));
  }
}

TEST(UninstallSwitches, SuppressionNeedsASilentRun) {
  // Either silent switch is enough and the order does not matter, so the answer has to be formed
  // after the whole line is read.
  struct Case {
    const char* tail;
    bool suppressible;
  } cases[] = {
      {"/SuppressMsgBoxes", false},
      {"/SILENT", false},
      {"/SILENT /SuppressMsgBoxes", true},
      {"/suppressmsgboxes /verysilent", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(ParseUninstallSwitches(Line(c.tail)).MessageBoxesSuppressible(), c.suppressible);
  }
}

TEST(UninstallSwitches, WindowNumberThatDoesNotConvertIsAnError) {
  // A bad number stops the parsing instead of counting as 0, which is also the value for no window
  // given. 4294967296 is one more than 32 bits hold.
  const char* bad[] = {"/FIRSTPHASEWND=", "/FIRSTPHASEWND=12x", "/FIRSTPHASEWND=$", "/DEBUGWND=-1",
                       "/DEBUGWND=0x10", "/DEBUGWND=4294967296"};
  for (const char* tail : bad) {
    SCOPED_TRACE(tail);
    EXPECT_THROW(ParseUninstallSwitches(Line(tail)), ESetupError);
  }
  // The text quotes only the value, not the switch it came from.
  EXPECT_EQ(RaisedText([] { ParseUninstallSwitches(Line("/DEBUGWND=abc")); }),
            "'abc' is not a valid integer value");
}

TEST(WindowNumber, DecimalOrDollarHexWithin32Bits) {
  // The limit applies to the value and not to the number of digits, so "$0001F" is accepted while
  // "$100000000" is one too many. Signs, blanks and hexadecimal letters without the dollar sign
  // are refused, and so is a dollar sign alone.
  struct Case {
    const char* text;
    std::optional<uint32_t> value;
  } cases[] = {
      {"0", 0u},           {"00123", 123u},          {"4294967295", 0xFFFFFFFFu}, {"$ffffffff", 0xFFFFFFFFu},
      {"$0001F", 0x1Fu},   {"4294967296", std::nullopt}, {"$100000000", std::nullopt},
      {"", std::nullopt},  {"$", std::nullopt},      {"+1", std::nullopt},        {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"1f", std::nullopt},    {"$g", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWindowNumber(c.text), c.value);
  }
}

// Each test gets a new object and so its own folder and texts. The folder must stay declared
// before the program path, since members are initialized in that order and the path is made from
// it.
class ProgramMessages : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string program = dir.file("unins000.exe");
  std::vector<std::string> texts = SampleTexts();
  LanguageOptions options{"Tahoma", 9};
};

TEST_F(ProgramMessages, TrailerPointsAtTheAppendedBlock) {
  std::string bytes = ProgramBytes("ZeUn", 1500);
  // The size is taken before the bytes are appended, so the trailer receives 1500, the place where
  // the block will start.
  bytes += AsString(BuildAppendedMessages(texts, options, static_cast<uint32_t>(bytes.size())));
  WriteWholeFile(program, bytes);
  // This file would be refused as a messages block, so the load below succeeds only if the trailer
  // takes precedence.
  WriteWholeFile(dir.file("unins000.msg"), "not looked at");

  MessagesLocation location = FindMessagesLocation(RealSystemFiles(), program);
  EXPECT_EQ(location.fileName, program);
  EXPECT_EQ(location.offset, 1500u);
  EXPECT_FALSE(location.detached);

  Messages messages;
  LoadProgramMessages(RealSystemFiles(), program, messages);
  EXPECT_EQ(messages.Text(Msg::ErrorTitle), u"Error");
  EXPECT_EQ(messages.Text(Msg::UninstallAppTitle), u"Uninstall \u00e9");
  EXPECT_EQ(messages.Text(206), u"Message 206");
  EXPECT_EQ(messages.Options().dialogFontName, "Tahoma");
  EXPECT_EQ(messages.Options().dialogFontSize, 9);
}

TEST_F(ProgramMessages, WithoutTrailerTheMsgFileBesideIsRead) {
  WriteWholeFile(program, ProgramBytes("ZeUn"));
  std::string msgFile = dir.file("unins000.msg");
  // The detached file holds the block and the options record but no trailer, since its block
  // starts at offset 0.
  WriteWholeFile(msgFile, AsString(BuildMessagesBlock(texts)) + AsString(BuildLanguageOptions(options)));

  Messages messages;
  MessagesLocation location = LoadProgramMessages(RealSystemFiles(), program, messages);
  EXPECT_EQ(location.fileName, msgFile);
  EXPECT_EQ(location.offset, 0u);
  EXPECT_TRUE(location.detached);
  EXPECT_EQ(messages.Text(0), u"Message 0");
  EXPECT_EQ(messages.Options().dialogFontName, "Tahoma");
}

TEST_F(ProgramMessages, MissingMsgFileGivesTheMissingFileText) {
  WriteWholeFile(program, ProgramBytes("ZeUn"));
  std::string msgFile = dir.file("unins000.msg");
  char expected[1024];
  // The expected text comes from the same format as the real one, with the .msg path in place of
  // its placeholder. It is then converted from ANSI to UTF-8, the form of the raised text.
  std::snprintf(expected, sizeof expected, kMessagesFileMissing, msgFile.c_str());
  Messages messages;
  EXPECT_EQ(RaisedText([&] { LoadProgramMessages(RealSystemFiles(), program, messages); }),
            Utf16ToUtf8(AnsiToUtf16(expected)));
}

TEST_F(ProgramMessages, DamagedAppendedDataIsCorrupted) {
  const std::string base = ProgramBytes("ZeUn", 1500);
  const std::string appended = AsString(BuildAppendedMessages(texts, options, 1500));
  // The options record starts right after the block, so this size locates it for the damages
  // below.
  const size_t blockSize = BuildMessagesBlock(texts).size();
  // Byte 100 of the block lies past its 80-byte header, so the CRC has to catch that change.
  // Without the record, only the 8 trailer bytes remain where it is read. Setting the third offset
  // byte to 7F turns 1500, or 0x5DC, into 0x7F05DC, far past the end of the file.
  struct Damage {
    const char* what;
    std::function<void(std::string&)> apply;
  } damages[] = {
      {"a message byte", [](std::string& b) { b[1500 + 100] ^= 1; }},
      {"the identifier", [](std::string& b) { b[1500] ^= 1; }},
      {"the options tag", [&](std::string& b) { b[1500 + blockSize] = 'x'; }},
      {"the options record missing", [&](std::string& b) { b.erase(1500 + blockSize, kLanguageOptionsSize); }},
      {"trailer offset past the end", [](std::string& b) { b[b.size() - 2] = 0x7F; }},
      {"trailer offset at the options", [&](std::string& b) {
         // This offset lies inside the file, so only the missing identifier at that place shows
         // that it is wrong.
         uint32_t at = static_cast<uint32_t>(1500 + blockSize);
         for (int i = 0; i < 4; ++i) b[b.size() - 4 + i] = static_cast<char>(at >> (8 * i));
       }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    // Each damage starts from a good copy, so the cases do not add up.
    std::string bytes = base + appended;
    d.apply(bytes);
    WriteWholeFile(program, bytes);
    Messages messages;
    EXPECT_EQ(RaisedText([&] { LoadProgramMessages(RealSystemFiles(), program, messages); }), kSetupFilesCorrupted);
    EXPECT_EQ(messages.Text(Msg::ErrorTitle), u"");
  }
}

TEST_F(ProgramMessages, MissingProgramFileRaisesAFileError) {
  Messages messages;
  // A program that cannot be read is a file error with its own type, unlike a missing .msg file,
  // which gives the text naming that file.
  EXPECT_THROW(LoadProgramMessages(RealSystemFiles(), dir.file("gone.exe"), messages), EFileError);
}

}  // namespace
