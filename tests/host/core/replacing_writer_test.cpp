// Replacing a file whole: the fresh file's name (never longer than the
// target's, never another file's), the target's attributes carried over, and
// writing in place where the folder takes no new file, with the old contents
// put back when that write fails.
#include "host/core/replacing_writer.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/host/fake_host.h"

namespace {

const std::string kFolder = "C:\\L\\";
const std::string kTarget = kFolder + "lesson.xvl";

bool WriteWhole(FakeSystem& system, const std::string& target, const std::string& bytes) {
  ReplacingWriter writer(system, target);
  return writer.Open() && writer.Write(bytes) && writer.Commit();
}

using Files = std::map<std::string, std::string>;

}  // namespace

TEST(TemporaryNameFor, NamesForEveryLength) {
  struct Case {
    const char* name;
    int attempt;
    const char* expected;
  } cases[] = {
      {"lesson.xvl", 0, "less~0.tmp"},
      {"lesson.xvl", 35, "less~z.tmp"},
      {"lesson.xvl", 36, "les~10.tmp"},
      {"Language.txt", 1, "Langua~1.tmp"},
      {"a.xvl", 0, "a.x~0"},  // no room for ".tmp" and a letter of the name
      {"abcdefg", 0, "a~0.tmp"},
      {"abcdef", 0, "abcd~0"},
      {"ab", 0, "~0"},
      {"ab", 35, "~z"},
      {"ab", 36, ""},  // two characters give 36 names
      // Only the ASCII front is kept: a cut inside a double-byte character
      // (here Shift-JIS) would make another name, or none.
      {"Caf\xE9 lesson.xvl", 0, "Caf~0.tmp"},
      {"\x83\x65\x83\x58\x83\x67.xvl", 0, "~0.tmp"},
      {"\x83\x65\x83\x58", 0, "~0"},
      {"a", 0, "~"},
      {"a", 36, "z"},
      {"a", 37, ""},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(c.attempt));
    EXPECT_EQ(TemporaryNameFor(c.name, c.attempt), c.expected);
  }
}

TEST(TemporaryNameFor, NeverLongerAndNeverTwice) {
  for (size_t length = 1; length <= 259; ++length) {
    std::string name(length, 'n');
    std::set<std::string> seen;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = TemporaryNameFor(name, attempt);
      if (candidate.empty()) break;
      EXPECT_LE(candidate.size(), length);
      EXPECT_TRUE(seen.insert(candidate).second) << candidate;
      EXPECT_NE(candidate.back(), '.');  // the system would drop a trailing dot
    }
    EXPECT_GE(seen.size(), length == 1 ? 37u : 36u) << length;
  }
}

// The ANSI calls take at most 259 characters; a fresh name longer than the
// target used to make such a target unwritable.
TEST(ReplacingWriter, TargetOfTheLongestPathIsReplaced) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "replacing" : "new");
    FakeSystem system;
    system.faults.longestPath = 259;
    const std::string target = kFolder + std::string(259 - kFolder.size() - 4, 'n') + ".xvl";
    ASSERT_EQ(target.size(), 259u);
    if (existing) system.files[target] = "old";
    EXPECT_TRUE(WriteWhole(system, target, "new"));
    EXPECT_EQ(system.files, (Files{{target, "new"}}));
  }
}

TEST(ReplacingWriter, FreshNameSkipsTakenNamesAndTheTargetsOwn) {
  FakeSystem system;
  system.files = {{kTarget, "old"}, {kFolder + "less~0.tmp", "someone else's"}};
  EXPECT_TRUE(WriteWhole(system, kTarget, "new"));
  EXPECT_EQ(system.files, (Files{{kTarget, "new"}, {kFolder + "less~0.tmp", "someone else's"}}));

  // "~" is the first name for a one-letter target, and the target's own
  // name is never taken for a fresh one.
  system.files = {{kFolder + "~", "taken"}, {kFolder + "0", "old"}};
  EXPECT_TRUE(WriteWhole(system, kFolder + "0", "new"));
  EXPECT_EQ(system.files, (Files{{kFolder + "~", "taken"}, {kFolder + "0", "new"}}));
}

TEST(ReplacingWriter, ReplacedFileKeepsTheTargetsAttributes) {
  FakeSystem system;
  system.files[kTarget] = "old";
  system.attributes[kTarget] = "hidden";
  ASSERT_TRUE(WriteWhole(system, kTarget, "new"));
  EXPECT_EQ(system.attributes[kTarget], "hidden");
  EXPECT_TRUE(WriteWhole(system, kFolder + "other.xvl", "new"));
  EXPECT_FALSE(system.attributes.count(kFolder + "other.xvl"));
}

// A folder that takes no new file: the target is written in place, its old
// contents kept in the temporary folder only while that lasts.
TEST(ReplacingWriter, WritesInPlaceWhereTheFolderTakesNoNewFile) {
  FakeSystem system;
  system.faults.refuseNewIn = kFolder;
  system.files[kTarget] = "old";
  system.attributes[kTarget] = "hidden";
  ReplacingWriter writer(system, kTarget);
  ASSERT_TRUE(writer.Open());
  // The old contents wait in the temporary folder, beside nothing in the
  // target's folder.
  EXPECT_EQ(system.files, (Files{{kTarget, ""}, {"C:\\Temp\\less~0.tmp", "old"}}));
  ASSERT_TRUE(writer.Write(std::string(100000, 'n')));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(system.files, (Files{{kTarget, std::string(100000, 'n')}}));
  EXPECT_EQ(system.attributes[kTarget], "hidden");

  // A new target there cannot be made at all.
  EXPECT_FALSE(WriteWhole(system, kFolder + "new.xvl", "new"));
  EXPECT_EQ(system.files.size(), 1u);
}

TEST(ReplacingWriter, FailedWriteInPlacePutsTheOldContentsBack) {
  const std::string old(3000, 'o');
  struct Fault {
    const char* what;
    void (*inject)(FakeSystem&);
    bool opens;
  } faults[] = {
      {"disk full part-way", [](FakeSystem& s) { s.faults.failWriteAfter = 70000; }, true},
      {"abandoned part-way", [](FakeSystem&) {}, true},
      // Nothing is overwritten before the old contents are safe.
      {"no temporary folder", [](FakeSystem& s) { s.missingFolders = {"C:\\Temp"}; }, false},
      {"old contents unreadable", [](FakeSystem& s) { s.faults.failRead = true; }, false},
      {"closing fails", [](FakeSystem& s) { s.faults.failClose = true; }, false},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    FakeSystem system;
    system.faults.refuseNewIn = kFolder;
    system.files[kTarget] = old;
    fault.inject(system);
    {
      ReplacingWriter writer(system, kTarget);
      ASSERT_EQ(writer.Open(), fault.opens);
      if (fault.opens && std::string(fault.what) != "abandoned part-way") {
        EXPECT_FALSE(writer.Write(std::string(100000, 'n')));
        EXPECT_FALSE(writer.Commit());
      } else if (fault.opens) {
        EXPECT_TRUE(writer.Write(std::string(100000, 'n')));
      }
    }
    EXPECT_EQ(system.files, (Files{{kTarget, old}}));
  }
}
