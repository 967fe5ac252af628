// Restart-time renames, the platform-free side: the WININIT.INI rewrite and
// listing, the session manager's multi-strings and the system-folder mapping.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/pending_renames.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/common/test_paths.h"
#ifndef _WIN32
#include "setup/foundation/file_faults.h"
#endif

namespace {
std::vector<std::string> namesIn(const ScratchDir& dir) {
  std::vector<std::string> names;
  FindFilesRedir(false, dir.file("*"), [&](const FoundFile& f) {
    if (f.name != "." && f.name != "..") names.push_back(f.name);
    return true;
  });
  return names;
}

std::vector<std::string> wininitRenames(const std::string& text) {
  ScratchDir dir;
  WriteWholeFile(dir.file("WININIT.INI"), text);
  std::vector<std::string> paths;
  EnumPendingRenamesInWininitFile(dir.file("WININIT.INI"), [&](const std::string& p) { paths.push_back(p); });
  return paths;
}

std::vector<std::string> multiSzRenames(const std::string& value) {
  std::vector<std::string> paths;
  EnumPendingRenamesInMultiSz(std::span(reinterpret_cast<const uint8_t*>(value.data()), value.size()),
                              [&](const std::string& p) { paths.push_back(p); });
  return paths;
}

const char kLine[] = "C:\\DEST.TXT=C:\\SOURCE.TXT";
}  // namespace

TEST(WininitRewrite, AddsTheLineToTheRenameSection) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"rename section last", "[boot]\r\na=b\r\n[rename]\r\nNUL=C:\\OLD.TXT\r\n",
       "[boot]\r\na=b\r\n[rename]\r\nNUL=C:\\OLD.TXT\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"no rename section", "[boot]\r\na=b\r\n", "[boot]\r\na=b\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"rename section followed by another", "[rename]\r\nx=y\r\n[other]\r\nk=v\r\n[last]\r\n",
       "[rename]\r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n[other]\r\nk=v\r\n[last]\r\n"},
      {"header in another case and padded", "[boot]\r\n  [ReNaMe]  \r\nx=y\r\n [boot2]\r\n",
       "[boot]\r\n  [ReNaMe]  \r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n [boot2]\r\n"},
      {"no final line break", "[rename]\r\nx=y", "[rename]\r\nx=y\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"other line ends", "[boot]\na=b\r[rename]\n", "[boot]\r\na=b\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"empty file", "", "[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
      {"lines before any section", "junk\r\n[rename]\r\n", "junk\r\n[rename]\r\nC:\\DEST.TXT=C:\\SOURCE.TXT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteWholeFile(dir.file("WININIT.INI"), c.before);
    ScheduleRestartRenameInWininit(dir.path(), kLine);
    EXPECT_EQ(ReadWholeFile(dir.file("WININIT.INI")), c.after);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"WININIT.INI"});  // no temporary file left
  }
}

TEST(WininitRewrite, MissingFileIsCreated) {
  ScratchDir dir;
  ScheduleRestartRenameInWininit(dir.path(), WininitRenameLine(nullptr, "C:\\GONE.DLL"));
  EXPECT_EQ(ReadWholeFile(dir.file("WININIT.INI")), "[rename]\r\nNUL=C:\\GONE.DLL\r\n");
}

TEST(WininitRewrite, FailedDeleteRaisesFunctionFailedAndRemovesTheNewFile) {
  LoadMarkedMessages();
  ScratchDir dir;
  WriteWholeFile(dir.file("WININIT.INI"), "[rename]\r\n");
  TWininitFileOps ops = RealWininitFileOps();
  ops.deleteFile = [](const std::string&) {
    SetLastErrorCode(kErrorAccessDenied);
    return false;
  };
  const std::string text = RaisedText([&] { ScheduleRestartRenameInWininit(dir.path(), kLine, ops); });
  EXPECT_EQ(text.rfind("ErrorFunctionFailed DeleteFile|5|", 0), 0u) << text;
  EXPECT_EQ(ReadWholeFile(dir.file("WININIT.INI")), "[rename]\r\n");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"WININIT.INI"});
  ActiveMessages().Clear();
}

TEST(WininitRewrite, FailedRenameKeepsTheOnlyCopyOfThePendingRenames) {
  LoadMarkedMessages();
  ScratchDir dir;
  WriteWholeFile(dir.file("WININIT.INI"), "[rename]\r\nNUL=C:\\OLD\r\n");
  TWininitFileOps ops = RealWininitFileOps();
  ops.moveFile = [](const std::string&, const std::string&) {
    SetLastErrorCode(kErrorAccessDenied);
    return false;
  };
  const std::string text = RaisedText([&] { ScheduleRestartRenameInWininit(dir.path(), kLine, ops); });
  EXPECT_EQ(text.rfind("ErrorFunctionFailed MoveFile|5|", 0), 0u) << text;
  const auto names = namesIn(dir);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ReadWholeFile(dir.file(names[0])), "[rename]\r\nNUL=C:\\OLD\r\n" + std::string(kLine) + "\r\n");
  ActiveMessages().Clear();
}

#ifndef _WIN32
TEST(WininitRewrite, ReadFailureRemovesTheNewFileAndLeavesWininitAlone) {
  ScratchDir dir;
  WriteWholeFile(dir.file("WININIT.INI"), "[boot]\r\na=b\r\n");
  // Opens: WININIT.INI (create), reader, new file; the first read then fails.
  SetFileFaultInjection(4, kErrorAccessDenied);
  EXPECT_THROW(ScheduleRestartRenameInWininit(dir.path(), kLine), EFileError);
  SetFileFaultInjection(0, 0);
  EXPECT_EQ(ReadWholeFile(dir.file("WININIT.INI")), "[boot]\r\na=b\r\n");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"WININIT.INI"});
}
#endif

TEST(WininitRenames, ListsBothSidesOfTheRenameSectionOnly) {
  EXPECT_EQ(wininitRenames("[boot]\r\nA=B\r\n"
                           "[Rename]\r\n"
                           "; C:\\COMMENT=C:\\X\r\n"
                           "\r\n"
                           "NUL=C:\\DELETED.DLL\r\n"
                           "C:\\NEW.DLL = C:\\OLD.DLL\r\n"
                           "no equals sign\r\n"
                           "nul=\r\n"
                           "=C:\\RIGHT.ONLY\r\n"
                           "[other]\r\nC:\\NOT=C:\\THIS\r\n"
                           "[RENAME]\r\nC:\\AGAIN=NuL"),
            (std::vector<std::string>{"C:\\DELETED.DLL", "C:\\NEW.DLL", "C:\\OLD.DLL", "C:\\RIGHT.ONLY",
                                      "C:\\AGAIN"}));
  EXPECT_TRUE(wininitRenames("").empty());
  ScratchDir dir;
  std::vector<std::string> none;
  EnumPendingRenamesInWininitFile(dir.file("missing.ini"), [&](const std::string& p) { none.push_back(p); });
  EXPECT_TRUE(none.empty());
}

TEST(MultiSzRenames, SkipsOneBangAndNeedsThePrefix) {
  using namespace std::string_literals;
  struct Case {
    const char* what;
    std::string value;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"rename and deletion", "\\??\\C:\\a\0!\\??\\C:\\b\0\\??\\C:\\c\0\0\0"s, {"C:\\a", "C:\\b", "C:\\c"}},
      {"empty destination does not end the list", "\\??\\C:\\c\0\0\\??\\C:\\d\0\0\0"s, {"C:\\c", "C:\\d"}},
      {"two bangs", "!!\\??\\C:\\x\0\0"s, {}},
      {"prefix alone", "\\??\\\0\0"s, {}},
      {"no prefix", "C:\\plain\0\\?\\C:\\short\0\0"s, {}},
      {"last string unterminated", "\\??\\C:\\e\0\\??\\C:\\f"s, {"C:\\e", "C:\\f"}},
      {"empty value", ""s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(multiSzRenames(c.value), c.paths);
  }
}

TEST(WininitDigest, IsTheMD5OfTheWholeFile) {
  ScratchDir dir;
  EXPECT_EQ(PendingRenamesDigestOfWininitFile(dir.file("WININIT.INI")), MD5Buf(""));
  std::string text;
  for (int i = 0; i < 700; ++i) text += "NUL=C:\\FILE" + std::to_string(i) + "\r\n";  // beyond one 4096-byte piece
  WriteWholeFile(dir.file("WININIT.INI"), text);
  EXPECT_EQ(PendingRenamesDigestOfWininitFile(dir.file("WININIT.INI")), MD5Buf(text));
}

TEST(SystemFolderMapping, ReplacesOnlyTheWholeFolderPrefix) {
  const std::string sys = "C:\\Windows\\system32";
  const std::string wow = "C:\\Windows\\SysWOW64";
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"C:\\Windows\\system32", "C:\\Windows\\SysWOW64"},
      {"C:\\Windows\\system32\\drivers\\x.sys", "C:\\Windows\\SysWOW64\\drivers\\x.sys"},
      {"c:\\WINDOWS\\SYSTEM32\\x.dll", "C:\\Windows\\SysWOW64\\x.dll"},
      {"C:\\Windows\\system32x\\y.dll", "C:\\Windows\\system32x\\y.dll"},
      {"C:\\Windows\\system", "C:\\Windows\\system"},
      {"D:\\Windows\\system32\\x.dll", "D:\\Windows\\system32\\x.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(MapSystemFolderPath(c.in, sys, wow), c.out);
  }
  EXPECT_EQ(MapSystemFolderPath("C:\\Windows\\system32\\x.dll", sys, ""), "C:\\Windows\\system32\\x.dll");
}
