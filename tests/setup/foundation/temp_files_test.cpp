// Temporary folder and names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"

namespace {
void setVariable(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

class SavedVariable {
 public:
  explicit SavedVariable(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) value_ = v;
  }
  ~SavedVariable() { setVariable(name_, had_ ? value_ : std::string()); }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};
}  // namespace

TEST(TempDir, TakesTheFirstVariableThatNamesAFolder) {
#ifdef _WIN32
  const char* first = "TMP";
  const char* second = "TEMP";
#else
  const char* first = "TMPDIR";
  const char* second = nullptr;
#endif
  SavedVariable savedFirst(first);
  ScratchDir dir;
  ScratchDir other;  // made now: scratch folders live in the temporary folder
  setVariable(first, dir.path());
  EXPECT_EQ(GetTempDir(), AddPathSeparator(dir.path()));

  setVariable(first, dir.file("missing"));
  const std::string fallback = GetTempDir();
  EXPECT_NE(fallback, AddPathSeparator(dir.file("missing")));
  EXPECT_EQ(fallback.back(), PathSeparator());
  EXPECT_TRUE(DirExistsRedir(false, fallback));
  if (second != nullptr) {
    SavedVariable savedSecond(second);
    setVariable(second, other.path());
    EXPECT_EQ(GetTempDir(), AddPathSeparator(other.path()));
  }
}

TEST(TempDir, OverTheFacetsTheWindowsRulesChooseTheFolder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> variables;
    bool isNT;
    std::string expected;  // Norm'd, with its trailing separator
  };
  const Case cases[] = {
      {"TMP first", {{"TMP", "C:\\Tmp"}, {"TEMP", "C:\\Temp"}}, true, "c:\\tmp\\"},
      {"TMP is a file", {{"TMP", "C:\\file.txt"}, {"TEMP", "C:\\Temp"}}, true, "c:\\temp\\"},
      {"TMP is missing", {{"TMP", "C:\\Gone"}, {"USERPROFILE", "C:\\Users\\alice"}}, true, "c:\\users\\alice\\"},
      {"the profile only on NT", {{"USERPROFILE", "C:\\Users\\alice"}}, false, "c:\\windows\\"},
      {"none", {}, true, "c:\\windows\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi system;
    for (const char* dir : {"C:\\", "C:\\Tmp", "C:\\Temp", "C:\\Users", "C:\\Users\\alice", "C:\\Windows"}) {
      system.addDir(dir);
    }
    system.addFile("C:\\file.txt");
    for (const auto& [name, value] : c.variables) system.environment[name] = value;
    const std::string dir = GetTempDirOf(system.api().files, system.api().processes, c.isNT);
    EXPECT_EQ(FakeSystemApi::Norm(dir) + "\\", c.expected);
    EXPECT_EQ(dir.back(), PathSeparator());
  }
  // A system that does not name its Windows folder has no temporary folder.
  FakeSystemApi system;
  system.windowsFolder.clear();
  EXPECT_EQ(GetTempDirOf(system.api().files, system.api().processes, true), "");
}

TEST(TempNames, Base32DigitsAreFiveMostSignificantFirst) {
  EXPECT_EQ(Base32Digits(0), "00000");
  EXPECT_EQ(Base32Digits(31), "0000V");
  EXPECT_EQ(Base32Digits(32), "00010");
  EXPECT_EQ(Base32Digits(0x123457), "14D2N");
  EXPECT_EQ(Base32Digits(0x1FFFFFF), "VVVVV");
}

TEST(TempNames, SearchStepsFromTheStartAndWrapsToZero) {
  std::vector<uint32_t> tried;
  const uint32_t taken = SearchTempNumber(0x1FFFFFD, "dir", [&](uint32_t n) {
    tried.push_back(n);
    return tried.size() == 4;
  });
  EXPECT_EQ(tried, (std::vector<uint32_t>{0x1FFFFFE, 0x1FFFFFF, 0, 1}));
  EXPECT_EQ(taken, 1u);
}

TEST(TempNames, SearchThatComesBackToItsStartRaisesTooManyFiles) {
  LoadMarkedMessages();
  uint32_t calls = 0;
  bool triedStart = false;
  const std::string folder = AddPathSeparator("some") + "folder";
  const std::string text = RaisedText([&] {
    SearchTempNumber(5, AddPathSeparator(folder), [&](uint32_t n) {
      ++calls;
      triedStart |= n == 5;
      return false;
    });
  });
  EXPECT_EQ(text, "ErrorTooManyFilesInDir " + folder + "|%2|%3");
  EXPECT_EQ(calls, kTempNumberLimit - 1);
  EXPECT_FALSE(triedStart);
  ActiveMessages().Clear();
}

TEST(TempNames, SequentialNamesSkipFoldersAndReuseFreeFiles) {
  ScratchDir dir;
  bool existed = true;
  const std::string first = MakeSequentialTempName(RealSystemFiles(), dir.path(), existed);
  EXPECT_EQ(first, dir.file("_zu14D2N.tmp"));
  EXPECT_FALSE(existed);
  EXPECT_FALSE(FileOrDirExistsRedir(false, first));

  ASSERT_TRUE(CreateDirectoryRedir(false, first));
  EXPECT_EQ(MakeSequentialTempName(RealSystemFiles(), AddPathSeparator(dir.path()), existed), dir.file("_zu14D2O.tmp"));
  EXPECT_FALSE(existed);

  WriteWholeFile(dir.file("_zu14D2O.tmp"), "left by an earlier run");
  EXPECT_EQ(MakeSequentialTempName(RealSystemFiles(), dir.path(), existed), dir.file("_zu14D2O.tmp"));
  EXPECT_TRUE(existed);
  EXPECT_EQ(ReadWholeFile(dir.file("_zu14D2O.tmp")), "");
}

#ifdef _WIN32
TEST(TempNames, SequentialNamesPassOverAFileInUse) {
  ScratchDir dir;
  WriteWholeFile(dir.file("_zu14D2N.tmp"), "in use");
  TFile holder(RealSystemFiles(), dir.file("_zu14D2N.tmp"), FileCreateDisposition::OpenExisting, FileAccess::Read,
               FileSharing::None);
  bool existed = true;
  EXPECT_EQ(MakeSequentialTempName(RealSystemFiles(), dir.path(), existed), dir.file("_zu14D2O.tmp"));
  EXPECT_FALSE(existed);
}
#endif

TEST(TempNames, RandomNameIsFreeAndFollowsThePattern) {
  ScratchDir dir;
  for (int i = 0; i < 20; ++i) {
    const std::string name = MakeRandomTempName(RealSystemFiles(), false, dir.path(), ".ext");
    const std::string prefix = dir.file("zs-");
    ASSERT_EQ(name.substr(0, prefix.size()), prefix);
    const std::string digits = name.substr(prefix.size(), 5);
    EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV"), std::string::npos) << name;
    EXPECT_EQ(name.substr(prefix.size() + 5), ".ext");
    EXPECT_FALSE(FileOrDirExistsRedir(false, name));
    WriteWholeFile(name, "");  // taken: the next call must find another
  }
}

// A file written under the name takes the path's place by a rename, so the
// name is in the path's own folder, and a bare name stays in the current one.
TEST(TempNames, RandomNameBesideAPathIsInItsFolder) {
  ScratchDir dir;
  struct Case {
    std::string path;
    std::string prefix;
  };
  std::vector<Case> cases = {{dir.file("out.bin"), dir.file("zs-")}, {"out.bin", "zs-"}};
#ifdef _WIN32
  cases.push_back({"C:out.bin", "C:zs-"});
  cases.push_back({dir.path() + "/out.bin", dir.path() + "/zs-"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string name = MakeRandomTempNameBeside(RealSystemFiles(), false, c.path, ".tmp");
    ASSERT_EQ(name.substr(0, c.prefix.size()), c.prefix);
    EXPECT_EQ(name.size(), c.prefix.size() + 5 + 4);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  }
}

TEST(TempDirCreation, MakesANewFolder) {
  ScratchDir dir;
  const std::string created = CreateTempDirIn(RealSystemFiles(), dir.path());
  EXPECT_TRUE(DirExistsRedir(false, created));
  EXPECT_EQ(created.substr(0, dir.file("zs-").size()), dir.file("zs-"));
  EXPECT_NE(CreateTempDirIn(RealSystemFiles(), dir.path()), created);
}

TEST(TempDirCreation, MissingParentRaisesTheLastErrorWithErrorCreatingDir) {
  LoadMarkedMessages();
  ScratchDir dir;
  const std::string parent = dir.file("missing");
  const std::string text = RaisedText([&] { CreateTempDirIn(RealSystemFiles(), parent); });
  const std::string expectedStart = "LastErrorMessage ErrorCreatingDir " + AddPathSeparator(parent) + "zs-";
  ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart) << text;
  const std::string tail = "|%2|%3|3|" + Utf16ToUtf8(AnsiToUtf16(SystemErrorText(3)));
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  ActiveMessages().Clear();
}
