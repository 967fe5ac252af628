// Deleting files with retries and deleting trees: the walk's rules for
// read-only entries, subfolders, callbacks, and junctions, which are removed
// as links and never entered.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "setup/foundation/delete_files.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
// Exercises the retry loop on scripted errors, and the folder walk on real scratch folders and on
// a made-up file system. The retry tests send a list of error codes through runRetries, which
// counts attempts and notes the pauses instead of sleeping. The tree tests build a small tree with
// makeTree in a new ScratchDir, walk it through deleteTree and check what is left on disk. Passing
// recordFile and recordDir with a Visits as context turns the walk into a recording that deletes
// nothing. One test swaps the file system for lambdas in a TTreeOps, so searches, attribute
// changes and removals can be compared exactly.
struct RetryRun {
  int attempts = 0;
  std::vector<uint32_t> pauses;
};

RetryRun runRetries(std::vector<uint32_t> errors, int attempts) {
  // errors[i]: the error of attempt i+1, 0 for success; past the end: access denied.
  RetryRun run;
  // The pause callback only records, so the table costs no waiting. Of the last two numbers, 100
  // is the first pause and 250 each later one.
  DeleteFileWithRetriesUsing(
      [&] {
        // Read before the increment below, so the count of earlier attempts serves as the
        // zero-based index of this one.
        const uint32_t error = size_t(run.attempts) < errors.size() ? errors[run.attempts] : kErrorAccessDenied;
        ++run.attempts;
        return error;
      },
      [&](uint32_t ms) { run.pauses.push_back(ms); }, attempts, 100, 250);
  return run;
}

// A failed ASSERT leaves only this helper, not the calling test, and requires it to return void.
void makeTree(const ScratchDir& dir) {
  ASSERT_TRUE(CreateDirectoryRedir(false, dir.file("tree")));
  ASSERT_TRUE(CreateDirectoryRedir(false, dir.file("tree") + PathSeparator() + "sub"));
  WriteWholeFile(dir.file("tree") + PathSeparator() + "a.txt", "a");
  WriteWholeFile(dir.file("tree") + PathSeparator() + "b.dat", "b");
  WriteWholeFile(dir.file("tree") + PathSeparator() + "ro.txt", "r");
  // Set after the content is written, because a read-only file could not be opened for writing.
  ASSERT_TRUE(SetFileAttributesRedir(false, dir.file("tree") + PathSeparator() + "ro.txt", kFileAttributeReadOnly));
  WriteWholeFile(dir.file("tree") + PathSeparator() + "sub" + PathSeparator() + "c.txt", "c");
}

// Puts a separator before each part, so {"tree", "a.txt"} gives the scratch path, then tree, then
// a.txt. The results are compared with names the walk builds, so both must join in the same way.
std::string in(const ScratchDir& dir, std::initializer_list<const char*> parts) {
  std::string path = dir.path();
  for (const char* p : parts) path += PathSeparator() + std::string(p);
  return path;
}

struct Visits {
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  std::string refuse;  // a file the callback reports as not deleted
};

// Deletes nothing whatever it answers: false for the one refused name only makes the walk count
// that file as a failure.
bool recordFile(bool, const std::string& name, void* context) {
  auto* visits = static_cast<Visits*>(context);
  visits->files.push_back(name);
  return name != visits->refuse;
}

bool recordDir(bool, const std::string& name, void* context) {
  static_cast<Visits*>(context)->dirs.push_back(name);
  return true;
}

// The walk over the real file system, deleting files.
bool deleteTree(const std::string& path, bool isFolder, bool intoSubfolders, void* context = nullptr,
                TDeleteFileProc fileProc = nullptr, TDeleteDirProc dirProc = nullptr) {
  // With null callbacks the walk deletes files and removes folders itself; a callback takes over
  // that step.
  return DeleteFilesAndFolders(RealSystemFiles(), false, path, isFolder, true, intoSubfolders, context, fileProc,
                               dirProc);
}
}  // namespace

TEST(DeleteWithRetries, AttemptsAndPauses) {
  struct Case {
    const char* what;
    std::vector<uint32_t> errors;
    int attempts;
    int made;
    std::vector<uint32_t> pauses;
  };
  // Pauses fall between attempts, never after the last: "never deleted" makes 4 attempts but 3
  // pauses. A missing file ends the loop even midway, so "gone while retrying" stops at attempt 3
  // of 5, after 100 and 250.
  const Case cases[] = {
      {"missing file: one attempt", {kErrorFileNotFound}, 4, 1, {}},
      {"missing folder: one attempt", {kErrorPathNotFound}, 4, 1, {}},
      {"deleted at once", {0}, 4, 1, {}},
      {"deleted at the second", {kErrorAccessDenied, 0}, 4, 2, {100}},
      {"never deleted", {}, 4, 4, {100, 250, 250}},
      {"gone while retrying", {kErrorAccessDenied, kErrorAccessDenied, kErrorFileNotFound}, 5, 3, {100, 250}},
      {"no attempts", {}, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RetryRun run = runRetries(c.errors, c.attempts);
    EXPECT_EQ(run.attempts, c.made);
    EXPECT_EQ(run.pauses, c.pauses);
  }
}

TEST(DeleteWithRetries, RealFile) {
  ScratchDir dir;
  WriteWholeFile(dir.file("x.txt"), "x");
  EXPECT_TRUE(DeleteFileWithRetries(RealSystemFiles(), false, dir.file("x.txt"), 3, 0, 0));
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir.file("x.txt")));
  // Were the missing file retried, the pauses would take a minute.
  EXPECT_FALSE(DeleteFileWithRetries(RealSystemFiles(), false, dir.file("x.txt"), 3, 30000, 30000));
  // Must follow the failed call directly, since another system call could overwrite the last
  // error.
  EXPECT_EQ(RealSystemFiles().LastError(), kErrorFileNotFound);
}

TEST(DeleteTree, RemovesEverythingIncludingReadOnlyFiles) {
  ScratchDir dir;
  makeTree(dir);
  EXPECT_TRUE(deleteTree(dir.file("tree"), true, true));
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir.file("tree")));
}

TEST(DeleteTree, WithoutSubfoldersKeepsThemAndFailsToRemoveTheFolder) {
  ScratchDir dir;
  makeTree(dir);
  // The files directly in the folder go, but sub stays, so the folder is not empty and its own
  // removal fails. That makes the result false.
  EXPECT_FALSE(deleteTree(dir.file("tree"), true, false));
  EXPECT_TRUE(FileExistsRedir(false, in(dir, {"tree", "sub", "c.txt"})));
  EXPECT_FALSE(FileOrDirExistsRedir(false, in(dir, {"tree", "a.txt"})));
  EXPECT_FALSE(FileOrDirExistsRedir(false, in(dir, {"tree", "ro.txt"})));
}

TEST(DeleteTree, PatternDeletesOnlyItsMatches) {
  ScratchDir dir;
  makeTree(dir);
  // With isFolder false the path is a search pattern, and the folder holding the matches is not
  // removed. sub/c.txt fits *.txt too, but survives because subfolders are not entered.
  EXPECT_TRUE(deleteTree(in(dir, {"tree", "*.txt"}), false, false));
  EXPECT_FALSE(FileOrDirExistsRedir(false, in(dir, {"tree", "a.txt"})));
  EXPECT_TRUE(FileExistsRedir(false, in(dir, {"tree", "b.dat"})));
  EXPECT_TRUE(FileExistsRedir(false, in(dir, {"tree", "sub", "c.txt"})));
}

TEST(DeleteTree, CallbacksReplaceDeletionAndGetTheContext) {
  ScratchDir dir;
  makeTree(dir);
  Visits visits;
  // One refusal makes the overall result false, yet the walk goes on: the other files and both
  // folders are still handed over.
  visits.refuse = in(dir, {"tree", "b.dat"});
  EXPECT_FALSE(deleteTree(dir.file("tree"), true, true, &visits, recordFile, recordDir));
  // Compared as sets because the order in which a file system lists its entries is not fixed.
  EXPECT_EQ(std::set<std::string>(visits.files.begin(), visits.files.end()),
            (std::set<std::string>{in(dir, {"tree", "a.txt"}), in(dir, {"tree", "b.dat"}),
                                   in(dir, {"tree", "ro.txt"}), in(dir, {"tree", "sub", "c.txt"})}));
  // A folder is handed over after its entries.
  EXPECT_EQ(visits.dirs, (std::vector<std::string>{in(dir, {"tree", "sub"}), dir.file("tree")}));
  EXPECT_TRUE(FileExistsRedir(false, in(dir, {"tree", "a.txt"})));
  // Cleared so the callback could delete it.
  EXPECT_EQ(GetFileAttributesRedir(false, in(dir, {"tree", "ro.txt"})) & kFileAttributeReadOnly, 0u);
}

TEST(DeleteTree, MissingFolderIsOnlyAFailedRemoval) {
  ScratchDir dir;
  Visits visits;
  // Finding nothing to list is not a failure. The folder is still handed to recordDir, whose true
  // becomes the result; without callbacks, below, the real removal fails and the result is false.
  EXPECT_TRUE(deleteTree(dir.file("missing"), true, true, &visits, recordFile, recordDir));
  EXPECT_TRUE(visits.files.empty());
  EXPECT_EQ(visits.dirs, std::vector<std::string>{dir.file("missing")});
  EXPECT_FALSE(deleteTree(dir.file("missing"), true, true));
}

#ifndef _WIN32
// Natively a symbolic link to a folder stands for a junction.
TEST(DeleteTree, JunctionIsRemovedAsALinkAndItsTargetKept) {
  ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryRedir(false, dir.file("target")));
  WriteWholeFile(in(dir, {"target", "keep.txt"}), "keep");
  makeTree(dir);
  // Two cases: a link met inside the walked tree, and a link that is itself the path given to the
  // walk.
  ASSERT_EQ(symlink(dir.file("target").c_str(), in(dir, {"tree", "link"}).c_str()), 0);
  ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("toplink").c_str()), 0);

  EXPECT_TRUE(deleteTree(dir.file("tree"), true, true));
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir.file("tree")));
  EXPECT_TRUE(deleteTree(dir.file("toplink"), true, true));
  EXPECT_FALSE(FileOrDirExistsRedir(false, dir.file("toplink")));
  EXPECT_EQ(ReadWholeFile(in(dir, {"target", "keep.txt"})), "keep");
}
#endif

// The rule on its own, over a file system that has a junction whether or not
// the platform can make one.
TEST(DeleteTree, WalkNeverSearchesAReparsePointFolder) {
  const uint32_t dirAttr = kFileAttributeDirectory;
  // A junction carries the directory bit as well, so a walk that tested only that bit would enter
  // it.
  const uint32_t junctionAttr = kFileAttributeDirectory | kFileAttributeReparsePoint;
  const std::string root = std::string("R") + PathSeparator();
  std::map<std::string, uint32_t> attributes = {
      {"R", dirAttr}, {root + "j", junctionAttr}, {root + "f.txt", kFileAttributeReadOnly}};
  std::vector<std::string> searched, setAttributes, deleted, removed;
  TTreeOps ops;
  ops.attributes = [&](const std::string& name) {
    const auto it = attributes.find(name);
    return it == attributes.end() ? kInvalidFileAttributes : it->second;
  };
  ops.find = [&](const std::string& pattern, const std::function<bool(const FoundFile&)>& each) {
    searched.push_back(pattern);
    if (pattern == root + "*") {
      // Lists the dot entries as a real search does. The walk has to skip them, or they would show
      // up among the searched or removed names.
      for (const FoundFile& f : {FoundFile{".", dirAttr}, FoundFile{"..", dirAttr}, FoundFile{"j", junctionAttr},
                                 FoundFile{"f.txt", kFileAttributeReadOnly}}) {
        each(f);
      }
    } else {
      each(FoundFile{"victim.txt", kFileAttributeNormal});  // the junction's target, never to be reached
    }
    return true;
  };
  ops.setAttributes = [&](const std::string& name, uint32_t) {
    setAttributes.push_back(name);
    return true;
  };
  ops.deleteFile = [&](const std::string& file) {
    deleted.push_back(file);
    return true;
  };
  ops.removeDir = [&](const std::string& d) {
    removed.push_back(d);
    return true;
  };
  EXPECT_TRUE(DeleteFilesAndFoldersWith(ops, false, "R", true, true, true, nullptr, nullptr, nullptr));
  // A single search proves that j was not entered. Only the read-only file has its attributes
  // changed, and j is removed before R, which could not be empty otherwise.
  EXPECT_EQ(searched, std::vector<std::string>{root + "*"});
  EXPECT_EQ(setAttributes, std::vector<std::string>{root + "f.txt"});
  EXPECT_EQ(deleted, std::vector<std::string>{root + "f.txt"});
  EXPECT_EQ(removed, (std::vector<std::string>{root + "j", "R"}));
}

TEST(FolderEmpty, OnlyDotEntriesCount) {
  ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryRedir(false, dir.file("empty")));
  EXPECT_TRUE(IsFolderEmpty(RealSystemFiles(), false, dir.file("empty")));
  WriteWholeFile(dir.file("f.txt"), "");
  // A file of zero bytes still makes its folder non-empty.
  EXPECT_FALSE(IsFolderEmpty(RealSystemFiles(), false, dir.path()));
  // A missing folder also gives false, so false alone does not prove that the folder exists.
  EXPECT_FALSE(IsFolderEmpty(RealSystemFiles(), false, dir.file("missing")));
}
