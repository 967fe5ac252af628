// The one-file setup end to end: setuptool packs a folder behind the setup
// loader with a stand-in engine; the loader starts it in loader mode with its
// window, its own path and both offsets, answers the notifications, passes
// the exit code on and leaves no temporary file behind. The one-file setup
// also lists and extracts through setuptool.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/messages.h"
#include "setup/loader/loader_layout.h"
#include "tests/common/process_support.h"
#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

std::string loaderExe() { return BuildDir() + "\\setup\\loader\\SetupLoader.exe"; }
std::string testEngineExe() { return BuildDir() + "\\tests\\tools\\setuptool\\loader_test_engine.exe"; }

// The report's "key=value" lines; repeated keys joined by "|".
std::map<std::string, std::string> readReport(const std::string& file) {
  std::map<std::string, std::string> report;
  std::istringstream in(ReadWholeFile(file));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first '=' splits the line: "option=/EXIT=7" gives the key "option" and the value
    // "/EXIT=7".
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string& value = report[line.substr(0, eq)];
    // The separator depends on the value so far, not on whether the key was seen: "a" then "b"
    // gives "a|b", but an empty first value followed by "b" gives plain "b".
    value += (value.empty() ? "" : "|") + line.substr(eq + 1);
  }
  return report;
}

// The content is kept so that tests can decode the trailer or write a damaged copy.
struct OneFileSetup {
  std::string exe;
  std::string content;
};

// The extra arguments go last, after the positional ones. A failed pack is recorded with EXPECT,
// since ASSERT returns without a value and so works only in void functions; the caller gets a
// result even then.
OneFileSetup packOneFile(const ScratchDir& dir, const std::vector<std::string>& extra = {}) {
  std::filesystem::create_directories(dir.file("App\\docs"));
  WriteWholeFile(dir.file("App\\app.txt"), std::string(70000, 'a') + "end");
  WriteWholeFile(dir.file("App\\docs\\note.txt"), "a note");
  OneFileSetup setup{dir.file("setup.exe"), {}};
  std::vector<std::string> args = {"data", "pack", dir.file("App"), setup.exe, "--one-file", loaderExe(),
                                   testEngineExe()};
  args.insert(args.end(), extra.begin(), extra.end());
  const ToolRun pack = RunSetuptool(dir, args);
  EXPECT_EQ(pack.exitCode, 0) << pack.output;
  setup.content = ReadWholeFile(setup.exe);
  return setup;
}

TEST(SetupLoader, RunsTheEngineInLoaderModeAndPassesItsExitCodeOn) {
  ScratchDir dir;
  const OneFileSetup setup = packOneFile(dir);
  const std::string tail = setup.content.substr(setup.content.size() - kLoaderTrailerSize);
  const auto trailer =
      DecodeLoaderTrailer(reinterpret_cast<const uint8_t*>(tail.data()), uint64_t(setup.content.size()));
  ASSERT_TRUE(trailer.has_value());

  // 200 is above 127: a code cut to a signed byte on the way would come back as -56.
  for (int exitCode : {0, 7, 200}) {
    SCOPED_TRACE(exitCode);
    // One report per exit code, so that a run which writes none cannot be judged by the report of
    // the run before.
    const std::string reportFile = dir.file("report" + std::to_string(exitCode) + ".txt");
    const ToolRun run = RunProgram(dir, {setup.exe, "/REPORT=" + reportFile, "/EXIT=" + std::to_string(exitCode),
                                         "/DIR=C:\\with space", "/LANG=english"});
    EXPECT_EQ(run.exitCode, exitCode);
    // Not const, because operator[] adds missing keys. A key the engine never wrote therefore
    // reads as "", which is what the check of "error" relies on.
    auto report = readReport(reportFile);
    EXPECT_EQ(report["mode"], "loader");
    EXPECT_EQ(report["program"], setup.exe);
    EXPECT_EQ(report["setupdata"], std::to_string(trailer->SetupDataOffset));
    EXPECT_EQ(report["filedata"], std::to_string(trailer->FileDataOffset));
    EXPECT_NE(trailer->FileDataOffset, 0u);
    // The installer's own options arrive after the loader's five, unchanged.
    EXPECT_EQ(report["option"], "/REPORT=" + reportFile + "|/EXIT=" + std::to_string(exitCode) +
                                    "|/DIR=C:\\with space|/LANG=english");
    // The engine asks Windows for the class name of the window handle it was given, so this also
    // shows that the loader's window exists while the engine runs.
    EXPECT_EQ(report["window"], "ZelkSetupLoader");
    EXPECT_EQ(report["cwd"], dir.path());
    EXPECT_EQ(report["app"], "App");
    EXPECT_EQ(report["error"], "");
    EXPECT_EQ(report["file"], "{app}\\app.txt 70003|{app}\\docs\\note.txt 6");
    EXPECT_EQ(report["language_notify"], "answered 0");
    // The engine ran from a temporary copy that is gone with its folder.
    const std::string self = report["self"];
    // Stops here when the path is missing, because an empty path does not exist either and the
    // checks for removal below would pass without showing anything.
    ASSERT_FALSE(self.empty());
    EXPECT_NE(self, setup.exe);
    EXPECT_FALSE(std::filesystem::exists(self)) << self;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(self).parent_path())) << self;
  }
}

TEST(SetupLoader, TheEngineLoadsTheCarriedModulesAndDecryptsThroughThem) {
  // The two flags are independent: zlib and bzip2 bring the decompression module, encryption
  // brings the other, and lzma or none without encryption brings neither.
  const struct {
    const char* method;
    bool encrypted;
    const char* modules;  // decompressor, decryption module carried
  } cases[] = {
      {"zlib", true, "1,1"},  {"bzip2", true, "1,1"},  {"lzma", true, "0,1"},  {"none", true, "0,1"},
      {"zlib", false, "1,0"}, {"bzip2", false, "1,0"}, {"lzma", false, "0,0"}, {"none", false, "0,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.encrypted ? " encrypted" : ""));
    ScratchDir dir;
    std::vector<std::string> options = {"--compression", c.method, "--modules", BuildDir() + "\\support"};
    // The byte E9 lies outside ASCII, so the password has to survive the command line and the
    // engine's conversion from ANSI to UTF-16. The hex escape ends at the 's', which is no hex
    // digit.
    if (c.encrypted) options.insert(options.end(), {"--encrypt", "s\xE9same"});
    const OneFileSetup setup = packOneFile(dir, options);
    const std::string reportFile = dir.file("report.txt");
    const ToolRun run = RunProgram(dir, {setup.exe, "/REPORT=" + reportFile, "/PASSWORD=s\xE9same", "/EXIT=0"});
    EXPECT_EQ(run.exitCode, 0);
    auto report = readReport(reportFile);
    EXPECT_EQ(report["error"], "");
    EXPECT_EQ(report["modules"], c.modules);
    EXPECT_EQ(report["file"], "{app}\\app.txt 70003|{app}\\docs\\note.txt 6");
    EXPECT_FALSE(std::filesystem::exists(report["self"]));
    if (!c.encrypted) continue;

    // With a wrong key the MD5 check stops the first file.
    const ToolRun wrong = RunProgram(dir, {setup.exe, "/REPORT=" + reportFile, "/PASSWORD=sesame", "/EXIT=0"});
    // The engine catches the exception, puts it in the report and still exits with the code of
    // "/EXIT=", so the failure shows only in "error".
    EXPECT_EQ(wrong.exitCode, 0);
    EXPECT_EQ(readReport(reportFile)["error"], "(a message without text)");
  }
}

TEST(SetupLoader, OneFileSetupListsAndExtractsLikeADataFile) {
  ScratchDir dir;
  const OneFileSetup setup = packOneFile(dir, {"--compression", "bzip2", "--modules", BuildDir() + "\\support"});
  const ToolRun list = RunSetuptool(dir, {"data", "list", setup.exe});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_NE(list.output.find("setup: one-file setup program\r\n"), std::string::npos);
  EXPECT_NE(list.output.find("header CompressMethod: 2\r\n"), std::string::npos);
  EXPECT_NE(list.output.find(" in setup program at "), std::string::npos);
  const ToolRun extract = RunSetuptool(dir, {"data", "extract", setup.exe, dir.file("out")});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  // Compares the contents, where the engine's report gives only names and sizes.
  EXPECT_EQ(ReadWholeFile(dir.file("out\\app.txt")), std::string(70000, 'a') + "end");
  EXPECT_EQ(ReadWholeFile(dir.file("out\\docs\\note.txt")), "a note");
}

TEST(SetupLoader, TheEngineReadsAPlainSetupBesideItself) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("App"));
  WriteWholeFile(dir.file("App\\one.txt"), std::string(90000, 'x'));
  WriteWholeFile(dir.file("App\\two.txt"), "two");
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", dir.file("App"), dir.file("setup-0.bin"), "--compression", "zlib",
                            "--slice-size", "30000", "--modules", BuildDir() + "\\support", "--engine",
                            testEngineExe()})
                .exitCode,
            0);
  const std::string reportFile = dir.file("report.txt");
  const ToolRun run = RunProgram(dir, {dir.file("setup.exe"), "/REPORT=" + reportFile, "/EXIT=3"});
  EXPECT_EQ(run.exitCode, 3);
  auto report = readReport(reportFile);
  EXPECT_EQ(report["mode"], "plain");
  EXPECT_EQ(report["program"], dir.file("setup.exe"));
  EXPECT_EQ(report["setupdata"], "0");
  EXPECT_EQ(report["filedata"], "0");
  EXPECT_EQ(report["error"], "");
  EXPECT_EQ(report["file"], "{app}\\one.txt 90000|{app}\\two.txt 3");
  // Notifications are sent in loader mode only, so the key is absent and reads as "".
  EXPECT_EQ(report["language_notify"], "");
}

// Entries left in a folder.
size_t entriesIn(const std::string& folder) {
  size_t count = 0;
  // Does not descend: a leftover folder counts as one entry, whatever it holds.
  for (auto it = std::filesystem::directory_iterator(folder); it != std::filesystem::directory_iterator(); ++it) {
    count++;
  }
  return count;
}

TEST(SetupLoader, AnEngineThatCannotStartEndsWithExit1AndLeavesNothing) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("App"));
  WriteWholeFile(dir.file("App\\a.txt"), "a");
  // Packing accepts this file as the engine; the failure comes only when the loader tries to start
  // it.
  WriteWholeFile(dir.file("not-a-program.exe"), "this is no Windows program");
  ASSERT_EQ(RunSetuptool(dir, {"data", "pack", dir.file("App"), dir.file("setup.exe"), "--one-file", loaderExe(),
                            dir.file("not-a-program.exe")})
                .exitCode,
            0);
  // A temporary folder of this test's own, so that loaders of tests running
  // beside it cannot change what is counted; the child inherits it.
  const std::string temp = dir.file("temp");
  std::filesystem::create_directories(temp);
  SetEnvironmentVariableA("TMP", temp.c_str());
  // GetTempPath looks at TMP first and at TEMP only without it, so both name the same folder.
  SetEnvironmentVariableA("TEMP", temp.c_str());
  const ToolRun run = RunProgram(dir, {dir.file("setup.exe"), "/SILENT", "/SUPPRESSMSGBOXES"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(entriesIn(temp), 0u);
}

TEST(SetupLoader, ADamagedTrailerEndsWithExit1AndStartsNothing) {
  ScratchDir dir;
  const OneFileSetup setup = packOneFile(dir);
  // Counted from the end: 1 is the file's last byte, kLoaderTrailerSize the first byte of the
  // trailer's identifier, and 20 a byte between them.
  for (size_t back : {size_t(1), size_t(20), kLoaderTrailerSize}) {
    SCOPED_TRACE(back);
    std::string damaged = setup.content;
    damaged[damaged.size() - back] ^= 0x01;
    WriteWholeFile(dir.file("damaged.exe"), damaged);
    const std::string reportFile = dir.file("report.txt");
    const ToolRun run =
        RunProgram(dir, {dir.file("damaged.exe"), "/VERYSILENT", "/SUPPRESSMSGBOXES", "/REPORT=" + reportFile});
    EXPECT_EQ(run.exitCode, 1);
    // The engine would write this file if it ran, so its absence shows that nothing was started.
    EXPECT_FALSE(std::filesystem::exists(reportFile));
    // setuptool then reads it as a data file, whose identifier is wrong.
    const ToolRun list = RunSetuptool(dir, {"data", "list", dir.file("damaged.exe")});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.output, std::string(kSetupFileCorruptOrWrongVerText) + "\r\n");
  }
}

}  // namespace
