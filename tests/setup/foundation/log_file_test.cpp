// The log: its line layout, numbered names and their counter, failures that
// end logging quietly, the debugger sink, and the close at process exit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/log_file.h"
#include "tests/common/test_paths.h"

#ifndef _WIN32
#include "setup/foundation/file_faults.h"
#endif

namespace {

const LogTime kPinned{2024, 3, 5, 7, 8, 9};
const std::string kStamp = "2024-03-05 07:08:09   ";
const std::string kIndent(22, ' ');

std::string line(const std::string& text) { return kStamp + text + "\r\n"; }

// Every test starts and ends with no log, no sink and the pinned clock.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogClockForTest([] { return kPinned; });
    ASSERT_FALSE(IsLogOpen());
  }
  void TearDown() override {
    SetLogDebuggerSink(nullptr);  // it may point into the finished test
    CloseLog();
    SetLogClockForTest(nullptr);
#ifndef _WIN32
    SetFileFaultInjection(0, 0);
#endif
  }
  ScratchDir dir_;
};

}  // namespace

TEST_F(LogFile, LineLayout) {
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain text", "Setup started.", kStamp + "Setup started.\r\n"},
      {"empty text", "", kStamp + "\r\n"},
      {"CR LF inside", "a\r\nb", kStamp + "a\r\n" + kIndent + "b\r\n"},
      {"LF inside", "a\nb", kStamp + "a\n" + kIndent + "b\r\n"},
      {"ends with LF", "a\n", kStamp + "a\n" + kIndent + "\r\n"},
      {"two LFs in a row", "a\n\nb", kStamp + "a\n" + kIndent + "\n" + kIndent + "b\r\n"},
      {"lone CR stays", "a\rb", kStamp + "a\rb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.file("layout.txt");
    OpenNamedLog(path);
    LogLine(c.text);
    CloseLog();
    EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + c.written + line("Log closed."));
  }
}

TEST_F(LogFile, TimeStampIsTakenForEveryLine) {
  LogTime t{999, 12, 31, 23, 59, 58};
  SetLogClockForTest([&] { return t; });
  const std::string path = dir_.file("stamps.txt");
  OpenNamedLog(path);
  t.second = 59;
  LogLine("x");
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), "0999-12-31 23:59:58   Log opened.\r\n"
                                 "0999-12-31 23:59:59   x\r\n"
                                 "0999-12-31 23:59:59   Log closed.\r\n");
}

TEST_F(LogFile, FormattedLinesAreComplete) {
  const std::string path = dir_.file("fmt.txt");
  OpenNamedLog(path);
  const std::string longText(5000, 'w');
  LogLineFmt("Windows version: %u.%.2u.%u%s  (NT platform: %s)", 6u, 1u, 7601u, " SP1", "Yes");
  LogLineFmt("%s|%d", longText.c_str(), -3);
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + line("Windows version: 6.01.7601 SP1  (NT platform: Yes)") +
                                     line(longText + "|-3") + line("Log closed."));
}

TEST_F(LogFile, NamedLogIsEmptiedAndOnlyOneLogIsOpen) {
  const std::string path = dir_.file("named.txt");
  WriteWholeFile(path, "earlier run\r\n");
  OpenNamedLog(path);
  OpenNamedLog(dir_.file("second.txt"));
  EXPECT_EQ(OpenNumberedLog("Setup", dir_.path()), "");
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir_.file("second.txt")));
  EXPECT_TRUE(IsLogOpen());
  CloseLog();
  EXPECT_FALSE(IsLogOpen());
  CloseLog();  // a second close writes nothing
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + line("Log closed."));
}

TEST_F(LogFile, OpeningFailuresReachTheCaller) {
  const std::string missingFolder = dir_.file("missing");
  try {
    OpenNamedLog(AddPathSeparator(missingFolder) + "log.txt");
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorPathNotFound);
  }
  try {
    OpenNumberedLog("Setup", missingFolder);
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorPathNotFound);
  }
  EXPECT_FALSE(IsLogOpen());
}

TEST(LogFileNames, CounterHasThreeDigitsOrMore) {
  EXPECT_EQ(NumberedLogName("Setup", kPinned, 1), "Setup Log 2024-03-05 #001.txt");
  EXPECT_EQ(NumberedLogName("Uninstall", kPinned, 42), "Uninstall Log 2024-03-05 #042.txt");
  EXPECT_EQ(NumberedLogName("Uninstall", kPinned, 999), "Uninstall Log 2024-03-05 #999.txt");
  EXPECT_EQ(NumberedLogName("Uninstall", kPinned, 1000), "Uninstall Log 2024-03-05 #1000.txt");
  EXPECT_EQ(NumberedLogName("Uninstall", {2024, 11, 30, 0, 0, 0}, 12345), "Uninstall Log 2024-11-30 #12345.txt");
}

TEST_F(LogFile, TwoRunsOnOneDayCountOneAndTwo) {
  const std::string first = OpenNumberedLog("Uninstall", dir_.path());
  EXPECT_EQ(first, dir_.file("Uninstall Log 2024-03-05 #001.txt"));
  CloseLog();
  const std::string second = OpenNumberedLog("Uninstall", dir_.path());
  EXPECT_EQ(second, dir_.file("Uninstall Log 2024-03-05 #002.txt"));
  LogLine("second run");
  CloseLog();
  EXPECT_EQ(ReadWholeFile(first), line("Log opened.") + line("Log closed."));
  EXPECT_EQ(ReadWholeFile(second), line("Log opened.") + line("second run") + line("Log closed."));
}

TEST_F(LogFile, TakenNamesAreSkippedFilesAndFoldersAlike) {
  WriteWholeFile(dir_.file("Setup Log 2024-03-05 #001.txt"), "kept");
  ASSERT_TRUE(CreateDirectoryRedir(false, dir_.file("Setup Log 2024-03-05 #002.txt")));
  WriteWholeFile(dir_.file("Setup Log 2024-03-05 #003.txt"), "");
  WriteWholeFile(dir_.file("Setup Log 2024-03-04 #004.txt"), "another day");
  EXPECT_EQ(OpenNumberedLog("Setup", dir_.path()), dir_.file("Setup Log 2024-03-05 #004.txt"));
  CloseLog();
  EXPECT_EQ(ReadWholeFile(dir_.file("Setup Log 2024-03-05 #001.txt")), "kept");
}

TEST_F(LogFile, DebuggerSinkGetsEveryTextWithOrWithoutAFile) {
  std::vector<std::string> sent;
  SetLogDebuggerSink([&](std::string_view text) { sent.emplace_back(text); });
  LogLine("before the file");
  LogLineFmt("count %d", 3);
  const std::string path = dir_.file("dbg.txt");
  OpenNamedLog(path);
  LogLine("a\r\nb");
  CloseLog();
  SetLogDebuggerSink(nullptr);
  LogLine("after disconnect");
  const std::vector<std::string> expected = {"before the file", "count 3", "Log opened.", "a\r\nb", "Log closed."};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + kStamp + "a\r\n" + kIndent + "b\r\n" + line("Log closed."));
}

TEST_F(LogFile, WithNoLogAndNoSinkNothingIsWritten) {
  LogLine("nowhere");
  LogLineFmt("%s", "nowhere");
  EXPECT_FALSE(IsLogOpen());
}

TEST_F(LogFile, OpenLogIsClosedAtProcessExit) {
  // On Windows the exiting child runs this test afresh, so the file needs a
  // name that does not depend on the process.
  const std::string path = AddPathSeparator(BuildDir()) + "log_file_test_exit.txt";
  DeleteFileRedir(false, path);
  EXPECT_EXIT(
      {
        OpenNamedLog(path);
        LogLine("last words");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + line("last words") + line("Log closed."));
  DeleteFileRedir(false, path);
}

#ifndef _WIN32
TEST_F(LogFile, FailedWriteStopsLoggingQuietly) {
  const std::string path = dir_.file("fail.txt");
  std::vector<std::string> sent;
  SetLogDebuggerSink([&](std::string_view text) { sent.emplace_back(text); });
  OpenNamedLog(path);
  // The pieces of "a\nb": stamp, "a\n", indent, "b", CR LF. The third fails.
  constexpr uint32_t kErrorDiskFull = 112;
  SetFileFaultInjection(3, kErrorDiskFull);
  EXPECT_NO_THROW(LogLine("a\nb"));
  EXPECT_FALSE(IsLogOpen());
  EXPECT_NO_THROW(LogLine("later"));
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + kStamp + "a\n");
  const std::vector<std::string> expected = {"Log opened.", "a\nb", "later"};
  EXPECT_EQ(sent, expected);
  // Logging can start again in a new file.
  OpenNamedLog(dir_.file("again.txt"));
  EXPECT_TRUE(IsLogOpen());
}

TEST_F(LogFile, NameTakenBetweenTestAndCreationGoesOnToTheNext) {
  SetFileFaultInjection(1, kErrorFileExists);
  EXPECT_EQ(OpenNumberedLog("Setup", dir_.path()), dir_.file("Setup Log 2024-03-05 #002.txt"));
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir_.file("Setup Log 2024-03-05 #001.txt")));
}

TEST_F(LogFile, OtherCreationFailuresAreRaised) {
  SetFileFaultInjection(1, kErrorAccessDenied);
  try {
    OpenNumberedLog("Setup", dir_.path());
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorAccessDenied);
  }
  EXPECT_FALSE(IsLogOpen());
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir_.file("Setup Log 2024-03-05 #002.txt")));
}
#endif
