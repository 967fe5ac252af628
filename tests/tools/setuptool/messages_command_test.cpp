// setuptool messages, run as the build and a developer run it: dump's line
// format and escapes, the engine's own error and exit 1 on damage, the
// trailer lookup, compile's output and errors, and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"
#include "tests/common/process_support.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

#ifdef _WIN32
// Runs setuptool as a child process and compares its exit code, its captured output and the files
// it writes with what the message functions build inside the test. sampleTexts gives a full set of
// texts, BuildMessagesBlock or BuildAppendedMessages turns it into bytes for a scratch folder, and
// expectedDump and sourceFor give its two text forms. The tests expect exit code 0 for success, 1
// for bad input and 2 for a wrong command line.
const char kEol[] = "\r\n";  // the C runtime's text-mode stdout
#else
const char kEol[] = "\n";
#endif

// One text per message number. Most are plain; 1, 2 and 3 hold the special cases: characters that
// need escapes, an empty text and a two-byte UTF-8 character.
std::vector<std::string> sampleTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kMessageCount; ++i) texts.push_back("text " + std::to_string(i));
  texts[1] = "a\r\nb\tc\\d";
  texts[2] = "";
  texts[3] = "caf\xC3\xA9";
  return texts;
}

// Escaping keeps a text with line breaks on one line, so there are exactly kMessageCount lines,
// each with the number, a tab and the text.
std::string expectedDump(const std::vector<std::string>& texts) {
  std::string out;
  for (int i = 0; i < kMessageCount; ++i) out += std::to_string(i) + "\t" + EscapeMessageText(texts[i]) + kEol;
  return out;
}

std::string asString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// What a folder holds, sorted; output.txt is the captured output of the run.
std::vector<std::string> namesIn(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using Names = std::vector<std::string>;

TEST(SetuptoolMessagesDump, PrintsEveryTextOnItsLineWithEscapes) {
  ScratchDir dir;
  WriteWholeFile(dir.file("a.msgblock"), asString(BuildMessagesBlock(sampleTexts())));
  const ToolRun run = RunSetuptool(dir, {"messages", "dump", dir.file("a.msgblock")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, expectedDump(sampleTexts()));
  // expectedDump relies on EscapeMessageText, so a wrong escape there could go unnoticed; this
  // line is spelled out by hand.
  EXPECT_NE(run.output.find(std::string("1\ta\\r\\nb\\tc\\\\d") + kEol), std::string::npos);
}

TEST(SetuptoolMessagesDump, FindsTheBlockThroughAProgramsTrailer) {
  ScratchDir dir;
  const std::string program(3000, 'X');
  // The program's size is passed because the block starts right behind it, at offset 3000.
  const auto appended = BuildAppendedMessages(sampleTexts(), {"Tahoma", 8}, static_cast<uint32_t>(program.size()));
  WriteWholeFile(dir.file("unins000.exe"), program + asString(appended));
  const ToolRun run = RunSetuptool(dir, {"messages", "dump", dir.file("unins000.exe")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, expectedDump(sampleTexts()));

  // The options record between block and trailer is checked as the engine does.
  std::string damaged = program + asString(appended);
  // Steps back over the 8-byte trailer and the 44-byte options record, then 2 forward to the
  // record's third byte. The block stays intact, so the error cannot come from its CRC.
  damaged[damaged.size() - 8 - 44 + 2] = '?';
  WriteWholeFile(dir.file("unins001.exe"), damaged);
  const ToolRun bad = RunSetuptool(dir, {"messages", "dump", dir.file("unins001.exe")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.output, std::string(kSetupFilesCorrupted) + kEol);
}

TEST(SetuptoolMessagesDump, ReadsAtAGivenOffset) {
  ScratchDir dir;
  WriteWholeFile(dir.file("data.bin"), std::string(777, '\0') + asString(BuildMessagesBlock(sampleTexts())));
  // Both spell the same offset: 3 * 256 + 9 = 777.
  for (const char* offset : {"777", "0x309"}) {
    SCOPED_TRACE(offset);
    const ToolRun run = RunSetuptool(dir, {"messages", "dump", dir.file("data.bin"), "--offset", offset});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, expectedDump(sampleTexts()));
  }
  // One byte early, the block would begin with a zero byte. The option stands before the file
  // here, and exit code 1 instead of 2 shows that this order is accepted.
  const ToolRun wrong = RunSetuptool(dir, {"messages", "dump", "--offset", "776", dir.file("data.bin")});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_EQ(wrong.output, std::string(kSetupFilesCorrupted) + kEol);
}

TEST(SetuptoolMessagesDump, DamageAndMissingFilesGiveTheEnginesErrorAndExit1) {
  ScratchDir dir;
  auto block = BuildMessagesBlock(sampleTexts());
  block[100] ^= 1;  // the CRC no longer matches
  WriteWholeFile(dir.file("bad.msgblock"), asString(block));
  const ToolRun bad = RunSetuptool(dir, {"messages", "dump", dir.file("bad.msgblock")});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.output, std::string(kSetupFilesCorrupted) + kEol);

  const std::string missing = dir.file("none.msg");
  const ToolRun absent = RunSetuptool(dir, {"messages", "dump", missing});
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_EQ(absent.output, "Messages file \"" + missing +
                               "\" is missing. Please correct the problem or obtain a new copy of the program." + kEol);
}

std::string sourceFor(const std::vector<std::string>& texts) {
  std::string source = "# test\n";
  for (int i = 0; i < kMessageCount; ++i) source += std::to_string(i) + "=" + EscapeMessageText(texts[i]) + "\n";
  return source;
}

TEST(SetuptoolMessagesCompile, WritesTheBlockOfTheSource) {
  ScratchDir dir;
  WriteWholeFile(dir.file("x.msgtxt"), sourceFor(sampleTexts()));
  WriteWholeFile(dir.file("x.msgblock"), "old contents");
  // The user's file under a name a temporary of the output could have.
  WriteWholeFile(dir.file("x.msgblock.tmp"), "the user's");
  const ToolRun run = RunSetuptool(dir, {"messages", "compile", dir.file("x.msgtxt"), dir.file("x.msgblock")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
  const std::string block = asString(BuildMessagesBlock(sampleTexts()));
  EXPECT_EQ(ReadWholeFile(dir.file("x.msgblock")), block);
  EXPECT_EQ(ReadWholeFile(dir.file("x.msgblock.tmp")), "the user's");
  EXPECT_EQ(namesIn(dir), (Names{"output.txt", "x.msgblock", "x.msgblock.tmp", "x.msgtxt"}))
      << "no temporary left behind";

  // An output without a folder goes to the working folder, its temporary too.
  const ToolRun bare = RunSetuptool(dir, {"messages", "compile", dir.file("x.msgtxt"), "y.msgblock"});
  EXPECT_EQ(bare.exitCode, 0) << bare.output;
  EXPECT_EQ(ReadWholeFile(dir.file("y.msgblock")), block);
  EXPECT_EQ(namesIn(dir), (Names{"output.txt", "x.msgblock", "x.msgblock.tmp", "x.msgtxt", "y.msgblock"}));
}

TEST(SetuptoolMessagesCompile, BadSourceNamesFileAndLineAndWritesNothing) {
  ScratchDir dir;
  std::string source = sourceFor(sampleTexts());
  // find returns the first match, which is message 5 itself; a later number such as 55 would
  // contain the same characters.
  source.replace(source.find("5=text 5"), 8, "5=te\\xt");  // line 7
  WriteWholeFile(dir.file("bad.msgtxt"), source);
  const ToolRun run = RunSetuptool(dir, {"messages", "compile", dir.file("bad.msgtxt"), dir.file("bad.msgblock")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "setuptool: " + dir.file("bad.msgtxt") + ": line 7: bad escape: \\x" + kEol);
  EXPECT_EQ(ReadWholeFile(dir.file("bad.msgblock")), "");
}

TEST(Setuptool, UsageErrorsExit2WithAUsageLine) {
  ScratchDir dir;
  // Covers a missing or unknown command, too few or too many files, and an "--offset" without a
  // value, with a trailing letter or given twice. The test creates no file named "a", so exit code
  // 2 instead of 1 shows that the arguments are refused before a file is read.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"messages"},
      {"messages", "dump"},
      {"messages", "dump", "a", "b"},
      {"messages", "dump", "a", "--offset"},
      {"messages", "dump", "a", "--offset", "12x"},
      {"messages", "dump", "a", "--offset", "1", "--offset", "2"},
      {"messages", "compile", "only-source"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    // rfind from position 0 can match only at the start, so this is a prefix test and leaves the
    // rest of the usage text open.
    EXPECT_EQ(run.output.rfind("usage: setuptool messages ", 0), 0u) << run.output;
  }
}

}  // namespace

namespace {

// A program file with enough of a DOS header to carry a marker.
std::string fakeProgram() {
  // Apart from "MZ" the 64-byte DOS header stays zero, which leaves room for the marker at 0x30.
  // From 64 on, each byte is the low byte of i * 7 (64 * 7 = 448 gives 0xC0), so lost or shifted
  // bytes show up in the comparison.
  std::string program(4096, '\0');
  program[0] = 'M';
  program[1] = 'Z';
  for (size_t i = 64; i < program.size(); ++i) program[i] = static_cast<char>(i * 7);
  return program;
}

TEST(SetuptoolMessagesAttach, WritesMarkerBlockOptionsAndTrailerAsTheWriterDoes) {
  ScratchDir dir;
  const std::string program = fakeProgram();
  WriteWholeFile(dir.file("Setup.exe"), program);
  WriteWholeFile(dir.file("a.msgblock"), asString(BuildMessagesBlock(sampleTexts())));
  const ToolRun run = RunSetuptool(dir, {"messages", "attach", dir.file("Setup.exe"), dir.file("a.msgblock"),
                                      dir.file("unins000.exe"), "--marker", "ZeUn", "--font", "Tahoma",
                                      "--font-size", "9"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  std::string expected = program;
  // Four bytes replace four, so the program's size, and with it the block's offset, stays 4096.
  expected.replace(0x30, 4, "ZeUn");
  expected += asString(BuildAppendedMessages(sampleTexts(), {"Tahoma", 9}, static_cast<uint32_t>(program.size())));
  EXPECT_EQ(ReadWholeFile(dir.file("unins000.exe")), expected);
  EXPECT_EQ(ReadWholeFile(dir.file("Setup.exe")), program);  // the source is left as it was
}

TEST(SetuptoolMessagesAttach, RefusesBadInputAndLeavesNoOutput) {
  ScratchDir dir;
  const std::string block = asString(BuildMessagesBlock(sampleTexts()));
  std::string damagedBlock = block;
  damagedBlock[100] ^= 1;
  // fakeProgram gives the same bytes on each call, so the size passed here fits the program in
  // front.
  const std::string carrying =
      fakeProgram() + asString(BuildAppendedMessages(sampleTexts(), {}, static_cast<uint32_t>(fakeProgram().size())));
  // Each case is wrong in one input only. The expected text is searched for within the output, so
  // the words around it are not fixed.
  struct Case {
    const char* what;
    std::string program;
    std::string block;
    std::string expected;  // in the output
  };
  const Case cases[] = {
      {"damaged block", fakeProgram(), damagedBlock, kSetupFilesCorrupted},
      {"program already carries messages", carrying, block, "already carries messages"},
      {"not a program", std::string(100, 'x'), block, "not a program file"},
  };
  // Written once, before the loop: it has to outlast every refused run.
  WriteWholeFile(dir.file("out.exe.tmp"), "the user's");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteWholeFile(dir.file("p.exe"), c.program);
    WriteWholeFile(dir.file("b.msgblock"), c.block);
    const ToolRun run = RunSetuptool(
        dir, {"messages", "attach", dir.file("p.exe"), dir.file("b.msgblock"), dir.file("out.exe"), "--marker", "ZeUn"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
    // out.exe is not in the list, so a refused run creates no output; p.exe and b.msgblock are the
    // inputs of the current case.
    EXPECT_EQ(namesIn(dir), (Names{"b.msgblock", "out.exe.tmp", "output.txt", "p.exe"}));
    EXPECT_EQ(ReadWholeFile(dir.file("out.exe.tmp")), "the user's");
  }
}

}  // namespace
