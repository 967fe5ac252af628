// The redirection-aware file operations: where the system has no switch,
// asking for redirection off fails each call at once with error 1 and leaves
// the file system alone.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/redirection.h"
#include "tests/common/test_paths.h"

namespace {
struct SwitchedCall {
  const char* what;
  std::function<bool(bool, const ScratchDir&)> call;  // true when the call reported success
};

std::vector<SwitchedCall> switchedCalls() {
  return {
      {"create folder", [](bool off, const ScratchDir& d) { return CreateDirectoryRedir(off, d.file("new")); }},
      {"copy file",
       [](bool off, const ScratchDir& d) { return CopyFileRedir(off, d.file("a.txt"), d.file("copy"), true); }},
      {"delete file", [](bool off, const ScratchDir& d) { return DeleteFileRedir(off, d.file("a.txt")); }},
      {"folder exists", [](bool off, const ScratchDir& d) { return DirExistsRedir(off, d.file("sub")); }},
      {"file or folder exists",
       [](bool off, const ScratchDir& d) { return FileOrDirExistsRedir(off, d.file("a.txt")); }},
      {"file exists", [](bool off, const ScratchDir& d) { return FileExistsRedir(off, d.file("a.txt")); }},
      {"folder and no reparse point",
       [](bool off, const ScratchDir& d) { return DirExistsAndIsNotReparsePointRedir(off, d.file("sub")); }},
      {"get attributes",
       [](bool off, const ScratchDir& d) {
         return GetFileAttributesRedir(off, d.file("a.txt")) != kInvalidFileAttributes;
       }},
      {"set attributes",
       [](bool off, const ScratchDir& d) {
         return SetFileAttributesRedir(off, d.file("a.txt"), kFileAttributeReadOnly);
       }},
      {"move file",
       [](bool off, const ScratchDir& d) { return MoveFileRedir(off, d.file("a.txt"), d.file("moved")); }},
      {"remove folder", [](bool off, const ScratchDir& d) { return RemoveDirectoryRedir(off, d.file("sub")); }},
      {"find files",
       [](bool off, const ScratchDir& d) {
         return FindFilesRedir(off, d.file("*"), [](const FoundFile&) { return true; });
       }},
  };
}

std::set<std::string> listing(const ScratchDir& dir) {
  std::set<std::string> names;
  FindFilesRedir(false, dir.file("*"), [&](const FoundFile& f) {
    names.insert(f.name);
    return true;
  });
  return names;
}

void makeFixture(const ScratchDir& dir) {
  WriteWholeFile(dir.file("a.txt"), "a");
  ASSERT_TRUE(CreateDirectoryRedir(false, dir.file("sub")));
}
}  // namespace

TEST(FileOps, RedirectionOffWithoutSwitchFailsWithErrorOneAndChangesNothing) {
  if (RedirectionSwitchAvailable()) GTEST_SKIP() << "this system has the redirection switch";
  for (const auto& c : switchedCalls()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    makeFixture(dir);
    const auto before = listing(dir);
    SetLastErrorCode(0);
    EXPECT_FALSE(c.call(true, dir));
    EXPECT_EQ(LastErrorCode(), kErrorInvalidFunction);
    EXPECT_EQ(listing(dir), before);
    EXPECT_EQ(GetFileAttributesRedir(false, dir.file("a.txt")) & kFileAttributeReadOnly, 0u);
  }
}

TEST(FileOps, EveryCallWorksWithRedirectionOn) {
  for (const auto& c : switchedCalls()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    makeFixture(dir);
    EXPECT_TRUE(c.call(false, dir));
    SetFileAttributesRedir(false, dir.file("a.txt"), kFileAttributeNormal);
  }
}

TEST(FileOps, SwitchedCallKeepsTheCallsLastError) {
  if (!RedirectionSwitchAvailable()) GTEST_SKIP() << "no redirection switch here";
  ScratchDir dir;
  WriteWholeFile(dir.file("a.txt"), "a");
  EXPECT_TRUE(FileExistsRedir(true, dir.file("a.txt")));
  SetLastErrorCode(0);
  EXPECT_FALSE(DeleteFileRedir(true, dir.file("missing.txt")));
  EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
  EXPECT_FALSE(RemoveDirectoryRedir(true, dir.file("nowhere")));
  EXPECT_TRUE(LastErrorCode() == kErrorFileNotFound || LastErrorCode() == kErrorPathNotFound) << LastErrorCode();
  EXPECT_TRUE(DeleteFileRedir(true, dir.file("a.txt")));
  EXPECT_FALSE(FileExistsRedir(false, dir.file("a.txt")));
}

TEST(FileOps, MissingFileReportsFileNotFound) {
  ScratchDir dir;
  EXPECT_FALSE(DeleteFileRedir(false, dir.file("missing.txt")));
  EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
  EXPECT_EQ(GetFileAttributesRedir(false, dir.file("missing.txt")), kInvalidFileAttributes);
}

TEST(FileOps, FindFilesMatchesAPatternAndReportsAMissingFolder) {
  ScratchDir dir;
  WriteWholeFile(dir.file("one.txt"), "12345");
  WriteWholeFile(dir.file("two.dat"), "2");
  std::set<std::string> names;
  EXPECT_TRUE(FindFilesRedir(false, dir.file("*.txt"), [&](const FoundFile& f) {
    names.insert(f.name);
    EXPECT_EQ(f.size, 5u);
    return true;
  }));
  EXPECT_EQ(names, std::set<std::string>{"one.txt"});
  EXPECT_FALSE(FindFilesRedir(false, dir.file("nowhere") + PathSeparator() + "*",
                              [](const FoundFile&) { return true; }));
  EXPECT_EQ(LastErrorCode(), kErrorPathNotFound);
}
