// The log: its line layout, numbered names and their counter, failures that
// end logging quietly, the debugger sink, and the close at process exit. The
// log writes through the fake files facet, which can fail any of its calls;
// the close at exit runs on the real one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/test_paths.h"

namespace {

const LogTime kPinned{2024, 3, 5, 7, 8, 9};
const std::string kStamp = "2024-03-05 07:08:09   ";
const std::string kIndent(22, ' ');
const std::string kFolder = "C:\\Logs";

std::string line(const std::string& text) { return kStamp + text + "\r\n"; }

// Every test starts and ends with no log, no sink and the pinned clock. The
// log is closed before the fake it writes to goes.
class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogClockForTest([] { return kPinned; });
    ASSERT_FALSE(IsLogOpen());
    system_.addDir(kFolder);
  }
  void TearDown() override {
    SetLogDebuggerSink(nullptr);  // it may point into the finished test
    CloseLog();
    SetLogClockForTest(nullptr);
  }
  SystemFiles& files() { return system_.api().files; }
  std::string file(const std::string& name) const { return AddPathSeparator(kFolder) + name; }
  // "(missing)" when there is no such file.
  std::string contents(const std::string& path) const {
    const auto it = system_.nodes.find(FakeSystemApi::Norm(path));
    return it == system_.nodes.end() ? std::string("(missing)") : it->second.contents;
  }
  FakeSystemApi system_;
};

// The log's error: the file error of the injected code.
void expectFileError(const FaultAttempt& attempt, uint32_t code) {
  try {
    if (attempt.thrown) std::rethrow_exception(attempt.thrown);
    ADD_FAILURE() << "the failure raised nothing";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), code);
  }
}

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
    const std::string path = file("layout.txt");
    OpenNamedLog(files(), path);
    LogLine(c.text);
    CloseLog();
    EXPECT_EQ(contents(path), line("Log opened.") + c.written + line("Log closed."));
  }
}

TEST_F(LogFile, TimeStampIsTakenForEveryLine) {
  LogTime t{999, 12, 31, 23, 59, 58};
  SetLogClockForTest([&] { return t; });
  const std::string path = file("stamps.txt");
  OpenNamedLog(files(), path);
  t.second = 59;
  LogLine("x");
  CloseLog();
  EXPECT_EQ(contents(path),
            "0999-12-31 23:59:58   Log opened.\r\n"
            "0999-12-31 23:59:59   x\r\n"
            "0999-12-31 23:59:59   Log closed.\r\n");
}

TEST_F(LogFile, FormattedLinesAreComplete) {
  const std::string path = file("fmt.txt");
  OpenNamedLog(files(), path);
  const std::string longText(5000, 'w');
  LogLineFmt("Windows version: %u.%.2u.%u%s  (NT platform: %s)", 6u, 1u, 7601u, " SP1", "Yes");
  LogLineFmt("%s|%d", longText.c_str(), -3);
  CloseLog();
  EXPECT_EQ(contents(path), line("Log opened.") + line("Windows version: 6.01.7601 SP1  (NT platform: Yes)") +
                                line(longText + "|-3") + line("Log closed."));
}

TEST_F(LogFile, NamedLogIsEmptiedAndOnlyOneLogIsOpen) {
  const std::string path = file("named.txt");
  system_.addFile(path, "earlier run\r\n");
  OpenNamedLog(files(), path);
  OpenNamedLog(files(), file("second.txt"));
  EXPECT_EQ(OpenNumberedLog(files(), "Setup", kFolder), "");
  EXPECT_FALSE(system_.exists(file("second.txt")));
  EXPECT_TRUE(IsLogOpen());
  CloseLog();
  EXPECT_FALSE(IsLogOpen());
  CloseLog();  // a second close writes nothing
  EXPECT_EQ(contents(path), line("Log opened.") + line("Log closed."));
}

TEST_F(LogFile, OpeningFailuresReachTheCaller) {
  const std::string missingFolder = file("missing");
  try {
    OpenNamedLog(files(), AddPathSeparator(missingFolder) + "log.txt");
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorPathNotFound);
  }
  try {
    OpenNumberedLog(files(), "Setup", missingFolder);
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
  const std::string first = OpenNumberedLog(files(), "Uninstall", kFolder);
  EXPECT_EQ(first, file("Uninstall Log 2024-03-05 #001.txt"));
  CloseLog();
  const std::string second = OpenNumberedLog(files(), "Uninstall", kFolder);
  EXPECT_EQ(second, file("Uninstall Log 2024-03-05 #002.txt"));
  LogLine("second run");
  CloseLog();
  EXPECT_EQ(contents(first), line("Log opened.") + line("Log closed."));
  EXPECT_EQ(contents(second), line("Log opened.") + line("second run") + line("Log closed."));
}

TEST_F(LogFile, TakenNamesAreSkippedFilesAndFoldersAlike) {
  system_.addFile(file("Setup Log 2024-03-05 #001.txt"), "kept");
  system_.addDir(file("Setup Log 2024-03-05 #002.txt"));
  system_.addFile(file("Setup Log 2024-03-05 #003.txt"), "");
  system_.addFile(file("Setup Log 2024-03-04 #004.txt"), "another day");
  EXPECT_EQ(OpenNumberedLog(files(), "Setup", kFolder), file("Setup Log 2024-03-05 #004.txt"));
  CloseLog();
  EXPECT_EQ(contents(file("Setup Log 2024-03-05 #001.txt")), "kept");
}

TEST_F(LogFile, DebuggerSinkGetsEveryTextWithOrWithoutAFile) {
  std::vector<std::string> sent;
  SetLogDebuggerSink([&](std::string_view text) { sent.emplace_back(text); });
  LogLine("before the file");
  LogLineFmt("count %d", 3);
  const std::string path = file("dbg.txt");
  OpenNamedLog(files(), path);
  LogLine("a\r\nb");
  CloseLog();
  SetLogDebuggerSink(nullptr);
  LogLine("after disconnect");
  const std::vector<std::string> expected = {"before the file", "count 3", "Log opened.", "a\r\nb", "Log closed."};
  EXPECT_EQ(sent, expected);
  EXPECT_EQ(contents(path), line("Log opened.") + kStamp + "a\r\n" + kIndent + "b\r\n" + line("Log closed."));
}

TEST_F(LogFile, WithNoLogAndNoSinkNothingIsWritten) {
  LogLine("nowhere");
  LogLineFmt("%s", "nowhere");
  EXPECT_FALSE(IsLogOpen());
  EXPECT_EQ(system_.CallCount(FakeFacet::Files), 0u);
}

TEST_F(LogFile, OpenLogIsClosedAtProcessExit) {
  // On Windows the exiting child runs this test afresh, so the file needs a
  // name that does not depend on the process.
  const std::string path = AddPathSeparator(BuildDir()) + "log_file_test_exit.txt";
  DeleteFileRedir(false, path);
  EXPECT_EXIT(
      {
        OpenNamedLog(RealSystemFiles(), path);
        LogLine("last words");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(ReadWholeFile(path), line("Log opened.") + line("last words") + line("Log closed."));
  DeleteFileRedir(false, path);
}

TEST_F(LogFile, FailedWriteStopsLoggingQuietly) {
  const std::string path = file("fail.txt");
  std::vector<std::string> sent;
  SetLogDebuggerSink([&](std::string_view text) { sent.emplace_back(text); });
  OpenNamedLog(files(), path);
  // The pieces of "a\nb": stamp, "a\n", indent, "b", CR LF. The third fails.
  system_.FailCall(FakeFacet::Files, 3, kErrorDiskFull);
  EXPECT_NO_THROW(LogLine("a\nb"));
  EXPECT_FALSE(IsLogOpen());
  EXPECT_EQ(system_.OpenFiles(), 0u);
  EXPECT_NO_THROW(LogLine("later"));
  CloseLog();
  EXPECT_EQ(contents(path), line("Log opened.") + kStamp + "a\n");
  const std::vector<std::string> expected = {"Log opened.", "a\nb", "later"};
  EXPECT_EQ(sent, expected);
  // Logging can start again in a new file.
  OpenNamedLog(files(), file("again.txt"));
  EXPECT_TRUE(IsLogOpen());
}

// Whichever call of a logged line fails, the run goes on, the lines before
// it stay in the file whole, and nothing more is written to it.
TEST_F(LogFile, EveryFailingWriteKeepsTheLinesBeforeIt) {
  const std::string path = file("sweep.txt");
  const std::string before = line("Log opened.") + line("first");
  std::string during;
  FaultSweep sweep;
  sweep.setUp = [&] {
    CloseLog();
    OpenNamedLog(files(), path);
    LogLine("first");
    during.clear();
  };
  sweep.operation = [&] {
    LogLine("a\nb");
    LogLine("second");
    if (!IsLogOpen()) during = contents(path);
    LogLine("third");
  };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    EXPECT_FALSE(attempt.thrown) << "the failure reached the run being logged";
    EXPECT_FALSE(IsLogOpen());
    EXPECT_EQ(system_.OpenFiles(), 0u);
    const std::string now = contents(path);
    EXPECT_EQ(now.substr(0, before.size()), before);
    const std::string whole = before + kStamp + "a\n" + kIndent + "b\r\n" + line("second") + line("third");
    EXPECT_EQ(whole.substr(0, now.size()), now) << "nothing but the lines in order";
    if (!during.empty()) EXPECT_EQ(now, during) << "a line after the failure reached the file";
  };
  sweep.afterSuccess = [&] {
    EXPECT_TRUE(IsLogOpen());
    EXPECT_EQ(contents(path), before + kStamp + "a\n" + kIndent + "b\r\n" + line("second") + line("third"));
  };
  EXPECT_GE(
      RunFaultSweep(FakeSystemFaults([this]() -> FakeSystemApi& { return system_; }, kErrorDiskFull, FakeFacet::Files),
                    sweep),
      11u)
      << "every piece of the three lines";
}

TEST_F(LogFile, NameTakenBetweenTestAndCreationGoesOnToTheNext) {
  // The first look finds no file; the creation then finds one.
  system_.FailCall(FakeFacet::Files, 2, kErrorFileExists);
  EXPECT_EQ(OpenNumberedLog(files(), "Setup", kFolder), file("Setup Log 2024-03-05 #002.txt"));
  EXPECT_EQ(system_.FirstFailedCall(), "files.Open (call 2)");
  EXPECT_FALSE(system_.exists(file("Setup Log 2024-03-05 #001.txt")));
}

// Every call of opening a numbered log failing in turn: "file exists" from
// the creation moves on to the next number, any other failure reaches the
// caller with its code, and no log or file is left behind by a failure.
TEST_F(LogFile, EveryFailingCallOfOpeningANumberedLog) {
  std::string opened;
  FaultSweep sweep;
  sweep.setUp = [&] {
    CloseLog();
    system_.nodes.erase(FakeSystemApi::Norm(file("Setup Log 2024-03-05 #001.txt")));
    opened.clear();
  };
  sweep.operation = [&] { opened = OpenNumberedLog(files(), "Setup", kFolder); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    if (!attempt.thrown) {
      // A failed look leaves the name to the creation, which refuses a
      // taken one; a failed first line ends logging to the file, not the
      // opening.
      EXPECT_FALSE(opened.empty());
      return;
    }
    expectFileError(attempt, kErrorAccessDenied);
    EXPECT_FALSE(IsLogOpen());
    EXPECT_EQ(system_.OpenFiles(), 0u);
    EXPECT_FALSE(system_.exists(file("Setup Log 2024-03-05 #001.txt")));
  };
  sweep.afterSuccess = [&] {
    EXPECT_EQ(opened, file("Setup Log 2024-03-05 #001.txt"));
    EXPECT_TRUE(IsLogOpen());
  };
  RunFaultSweep(FakeSystemFaults([this]() -> FakeSystemApi& { return system_; }, kErrorAccessDenied, FakeFacet::Files),
                sweep);
}

TEST_F(LogFile, OtherCreationFailuresAreRaised) {
  system_.FailCall(FakeFacet::Files, 2, kErrorAccessDenied);
  try {
    OpenNumberedLog(files(), "Setup", kFolder);
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), kErrorAccessDenied);
  }
  EXPECT_FALSE(IsLogOpen());
  EXPECT_FALSE(system_.exists(file("Setup Log 2024-03-05 #001.txt")));
  EXPECT_FALSE(system_.exists(file("Setup Log 2024-03-05 #002.txt")));
}
