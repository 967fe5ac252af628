// setuptool unlog dump, run as a developer runs it: the header fields and one
// line per record in stored order with decoded strings and flags, and the
// reader's own message with exit 1 for a damaged file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/uninstall/uninstall_log.h"
#include "tests/common/process_support.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

#ifdef _WIN32
const char kEol[] = "\r\n";  // the C runtime's text-mode stdout
// Appended directly to BuildDir(), hence the leading separator.
const char kLanguages[] = "\\languages\\English.msgblock";
#else
const char kEol[] = "\n";
const char kLanguages[] = "/languages/English.msgblock";
#endif

// Gives the tests a log object they can fill and write; a record error reported to it is simply
// ignored.
class TestLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// Puts a line ending after each entry, the last one included, because the tool's output ends with
// one too.
std::string lines(const std::vector<std::string>& each) {
  std::string out;
  for (const std::string& line : each) out += line + kEol;
  return out;
}

// Overwrites four bytes in place, low byte first: 43 becomes 2B 00 00 00. The string must already
// reach at least to at + 4, since nothing is appended.
void putLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// Writes a log with seven records to fileName and returns the file's bytes, so that callers can
// compute CRCs from them or damage a copy. The first test spells out the dump of this data in
// full, so a change here must be carried over there.
std::string writeSample(const std::string& fileName) {
  TestLog log;
  // The quotes here and the byte C9 in the name check escaping: the dump shows them as \" and
  // \xC9.
  log.AppId = "{App \"1\"}";
  log.AppName = "My \xC9 App";
  // These four switches come out as 0x0000000D in the dump, that is 1 + 4 + 8, shown as three flag
  // names.
  log.Flags = UninstallLogFlagsForInstall(true, false, true, false);
  // Laid out as a Windows SYSTEMTIME: year, month, day of week, day, hour, minute, second,
  // milliseconds. The second 2 is therefore Tuesday, which the dump leaves out when it prints
  // 2024-02-27 13:04:05.678.
  const uint16_t time[8] = {2024, 2, 2, 27, 13, 4, 5, 678};
  const std::string systemTime(reinterpret_cast<const char*>(time), sizeof time);
  log.AppendRecord(utInstallStarted, {"PC", "me", "C:\\App", systemTime}, 0);
  // The 32 bytes of value 1 are binary data, which the dump prints as "01" 32 times. The empty
  // fourth string checks that an empty field still appears, as groupdir="".
  log.AppendRecord(utCompiledCode, {"SCRIPT", std::string(32, '\x01'), "C:\\App", "", "Group", "en"},
                   kCompiledCodeVersion);
  log.AppendRecord(utDeleteInstalledFile, {"C:\\App\\a.exe", "", "", ""},
                   InstalledFileFlag::NotifyShell | InstalledFileFlag::SharedFile);
  // The 64-bit view travels inside the extra value: root key 0x80000002 is dumped as 0x81000002
  // and decoded back into the key's name and "64-bit".
  log.AppendRegRecord(utRegDeleteTree, TRegView::View64, 0x80000002, {"Software\\App"});
  log.AppendRecord(utRunProgram, {"C:\\App\\x.exe", "/q\t", "", "id"}, 0x85);
  log.AppendRecord(utIgnored, {}, 0);
  // 0x0200 is 512, a type the dump has no name for. Its strings must still be shown, numbered as
  // string0 and string1.
  log.AppendRecord(0x0200, {"a", "b"}, 7);
  log.WriteLogFile(RealSystemFiles(), fileName, false, false);
  return ReadWholeFile(fileName);
}

TEST(SetuptoolUnlogDump, PrintsTheHeaderAndOneLinePerRecordInStoredOrder) {
  ScratchDir dir;
  const std::string file = dir.file("unins000.dat");
  const std::string bytes = writeSample(file);
  char crc[32];
  // The header's CRC covers the 444 bytes in front of the CRC field, which itself sits at offset
  // 444.
  std::snprintf(crc, sizeof crc, "header crc: 0x%08X", static_cast<unsigned>(Crc32(bytes.data(), 444)));
  char scriptCrc[16];
  // The compiled script is not dumped itself, only its length and CRC, so the expected CRC is
  // taken over the same six bytes.
  std::snprintf(scriptCrc, sizeof scriptCrc, "0x%08X", static_cast<unsigned>(Crc32("SCRIPT", 6)));
  std::string leadBytes;
  for (int i = 0; i < 32; ++i) leadBytes += "01";

  const ToolRun run = RunSetuptool(dir, {"unlog", "dump", file});
  EXPECT_EQ(run.exitCode, 0);
  // One comparison of the whole output pins the order of the records, their numbering from 1 and
  // the wording of each line.
  EXPECT_EQ(run.output,
            lines({
                "identifier: \"Zelk Setup Uninstall Log (b)\"",
                "app id: \"{App \\\"1\\\"}\"",
                "app name: \"My \\xC9 App\"",
                "format version: 42",
                "records: 7",
                "end offset: " + std::to_string(bytes.size()),
                "flags: 0x0000000D (InstalledByAdmin CurrentFormat RestartAlways)",
                crc,
                "record 1: type 16 utInstallStarted, extra 0x00000000, computer=\"PC\" user=\"me\" "
                "appdir=\"C:\\\\App\" time=2024-02-27 13:04:05.678",
                "record 2: type 32 utCompiledCode, extra 0x05010600 (5.1.6.0), script=<6 bytes, crc32 " +
                    std::string(scriptCrc) + "> leadbytes=" + leadBytes +
                    " appdir=\"C:\\\\App\" groupdir=\"\" group=\"Group\" language=\"en\"",
                "record 3: type 130 utDeleteInstalledFile, extra 0x00000028 (SharedFile NotifyShell), "
                "file=\"C:\\\\App\\\\a.exe\" tempfile=\"\" fontname=\"\" fontfile=\"\"",
                "record 4: type 134 utRegDeleteTree, extra 0x81000002 (HKEY_LOCAL_MACHINE 64-bit), "
                "key=\"Software\\\\App\"",
                "record 5: type 128 utRunProgram, extra 0x00000085 (NoWait ShellExec ShellExecRespectWait), "
                "file=\"C:\\\\App\\\\x.exe\" parameters=\"/q\\x09\" workdir=\"\" runonceid=\"id\"",
                "record 6: type 131 (ignored), extra 0x00000000, no strings",
                "record 7: type 512 (not in the table), extra 0x00000007, string0=\"a\" string1=\"b\"",
            }));
}

TEST(SetuptoolUnlogDump, ShowsAHeaderCrcThatIsNotVerified) {
  ScratchDir dir;
  const std::string file = dir.file("unins000.dat");
  std::string bytes = writeSample(file);
  // This special value in the CRC field marks a header whose CRC is not checked. The dump must
  // accept the file, still show the value and say that it was not verified.
  putLe32(bytes, 444, kUninstallLogNoCrc);
  WriteWholeFile(file, bytes);
  const ToolRun run = RunSetuptool(dir, {"unlog", "dump", file});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find(std::string("header crc: 0x11111111 (not verified)") + kEol), std::string::npos);
}

TEST(SetuptoolUnlogDump, ADamagedFileGivesTheReadersMessageAndExit1) {
  ScratchDir dir;
  const std::string file = dir.file("unins000.dat");
  const std::string good = writeSample(file);
  const std::string english = BuildDir() + kLanguages;
  Messages messages;
  messages.LoadMessagesBlock(RealSystemFiles(), english, 0, false);
  // Builds the expected text from the same message file the tool is given, with the log's path
  // filled in, so the test does not repeat the wording.
  auto text = [&](int index) { return Utf16ToUtf8(messages.FormatMessageText(index, {file})); };

  std::string badBlock = good;
  // Offset 470 lies behind the header, whose CRC field ends at 448. Flipping one bit there leaves
  // the header's CRC right and makes the CRC of the block wrong.
  badBlock[470] ^= 1;
  std::string newer = good;
  // Raises the format version at offset 320 from 42 to 43. The header's CRC must then be computed
  // again, or the file would count as corrupted before its version mattered.
  putLe32(newer, 320, 43);
  putLe32(newer, 444, Crc32(newer.data(), 444));
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> options;
    std::string output;
  };
  // Without --messages the tool has no text to show, so it prints the message's number and the
  // file. The file cut at 600 bytes ends in the middle of a block and gives the plain end-of-file
  // error.
  const Case cases[] = {
      {"block CRC, English messages", badBlock, {"--messages", english}, text(Msg::UninstallDataCorrupted)},
      {"block CRC, no messages", badBlock, {}, "message 173: " + file},
      {"newer format", newer, {"--messages", english}, text(Msg::UninstallDataUnknownFormat)},
      {"cut inside a block: the file error", good.substr(0, 600), {}, EFileError(kErrorHandleEof).what()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case reuses the one path, because the expected messages contain it.
    WriteWholeFile(file, c.bytes);
    std::vector<std::string> args = {"unlog", "dump", file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, c.output + kEol);
  }
  const ToolRun missing = RunSetuptool(dir, {"unlog", "dump", dir.file("missing.dat")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output, std::string(EFileError(kErrorFileNotFound).what()) + kEol);
}

TEST(SetuptoolUnlogDump, RefusesUnknownArguments) {
  ScratchDir dir;
  const std::string file = dir.file("unins000.dat");
  // A readable log is in place, so a refusal can only come from the arguments.
  writeSample(file);
  const std::vector<std::vector<std::string>> bad = {
      {"unlog"},
      {"unlog", "list", file},
      {"unlog", "dump"},
      {"unlog", "dump", file, file},
      {"unlog", "dump", file, "--messages"},
      {"unlog", "dump", file, "--verbose"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args.size());
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    // The usage line must be the entire output: no part of a dump may come before it.
    EXPECT_EQ(run.output, std::string("usage: setuptool unlog dump FILE.dat [--messages FILE]") + kEol);
  }
}

}  // namespace
