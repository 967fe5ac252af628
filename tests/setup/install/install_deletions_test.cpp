// Deletion entries on the fake system: what each kind deletes, the names
// refused because they are not full paths (or, for a recursive deletion, a
// root), and the uninstall-time records with their flags.
#include "setup/install/install_deletions.h"

#include <gtest/gtest.h>

#include "tests/setup/install/install_entries_fixture.h"

namespace {

TSetupDeleteEntry Deletion(const std::string& name, TSetupDeleteKind kind) {
  TSetupDeleteEntry e;
  e.Name = name;
  e.DeleteKind = kind;
  return e;
}

class InstallDeletionsTest : public InstallEntriesTest {
 protected:
  // Builds on the drive root and Windows folders that the base fixture adds. The file in cache is
  // read-only so that a recursive deletion has to cope with that attribute, and root.tmp lies
  // outside the application folder to show what a pattern at the drive's root reaches.
  InstallDeletionsTest() {
    system.addDir("C:\\App");
    system.addFile("C:\\App\\a.tmp");
    system.addFile("C:\\App\\b.txt");
    system.addDir("C:\\App\\cache");
    system.addFile("C:\\App\\cache\\c.tmp", "", kFileAttributeReadOnly);
    system.addDir("C:\\App\\empty");
    system.addFile("C:\\root.tmp");
  }
  // Lists the names as the fake keys them, in lower case, which is why the expected lists are in
  // lower case too. The comparison depends on order, so a new expected name must go where the walk
  // over the nodes yields it. The test is a plain prefix match: a folder such as C:\Apple would be
  // listed as well.
  std::vector<std::string> remaining() const {
    std::vector<std::string> names;
    for (const auto& [name, node] : system.nodes) {
      if (name.rfind("c:\\app", 0) == 0 || name == "c:\\root.tmp") names.push_back(name);
    }
    return names;
  }
};

// The cases mark the limits of each kind. Files does not go into subfolders, so "*.tmp" takes
// a.tmp and leaves cache\c.tmp. FilesAndOrSubdirs with "c*" takes cache together with its
// read-only file. DirIfEmpty leaves a folder with contents alone and logs no uninstall record
// about it.
TEST_F(InstallDeletionsTest, EachKindDeletesWhatItNames) {
  struct Case {
    const char* what;
    TSetupDeleteEntry entry;
    std::vector<std::string> remaining;
  } cases[] = {
      {"files matching", Deletion("{app}\\*.tmp", TSetupDeleteKind::Files),
       {"c:\\app", "c:\\app\\b.txt", "c:\\app\\cache", "c:\\app\\cache\\c.tmp", "c:\\app\\empty", "c:\\root.tmp"}},
      {"files and folders with their contents", Deletion("{app}\\c*", TSetupDeleteKind::FilesAndOrSubdirs),
       {"c:\\app", "c:\\app\\a.tmp", "c:\\app\\b.txt", "c:\\app\\empty", "c:\\root.tmp"}},
      {"an empty folder", Deletion("{app}\\empty", TSetupDeleteKind::DirIfEmpty),
       {"c:\\app", "c:\\app\\a.tmp", "c:\\app\\b.txt", "c:\\app\\cache", "c:\\app\\cache\\c.tmp", "c:\\root.tmp"}},
      {"a folder that is not empty stays", Deletion("{app}\\cache", TSetupDeleteKind::DirIfEmpty),
       {"c:\\app", "c:\\app\\a.tmp", "c:\\app\\b.txt", "c:\\app\\cache", "c:\\app\\cache\\c.tmp", "c:\\app\\empty",
        "c:\\root.tmp"}},
      {"files at a drive's root", Deletion("C:\\*.tmp", TSetupDeleteKind::Files),
       {"c:\\app", "c:\\app\\a.tmp", "c:\\app\\b.txt", "c:\\app\\cache", "c:\\app\\cache\\c.tmp", "c:\\app\\empty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one tree, and freshContext drops the context and the logs but not the files.
    // Without this copy and the restore at the end of the loop, a later case would start with the
    // files an earlier one had deleted.
    const FakeSystemApi::Snapshot before = system.snapshot();
    freshContext();
    data.InstallDeleteEntries = {c.entry};
    RunInstallDeleteEntries(context());
    EXPECT_EQ(remaining(), c.remaining);
    EXPECT_TRUE(log.Records().empty());
    system.nodes = before.nodes;
  }
}

TEST_F(InstallDeletionsTest, NamesThatAreNotFullPathsAndRecursiveRootsAreRefused) {
  // Makes the relative names dangerous: from here "*.tmp" and "C:*.tmp" would mean C:\App\a.tmp,
  // and "empty" a folder that really is empty. A missing refusal would therefore show up as a
  // changed snapshot.
  system.currentFolder = "C:\\App";
  struct Case {
    std::string name;
    TSetupDeleteKind kind;
    std::string logLine;
  } cases[] = {
      {"*.tmp", TSetupDeleteKind::Files, "Not deleting \"*.tmp\": the path is not a full path."},
      {"C:*.tmp", TSetupDeleteKind::Files, "Not deleting \"C:*.tmp\": the path is not a full path."},
      {"\\App\\*.tmp", TSetupDeleteKind::Files, "Not deleting \"\\App\\*.tmp\": the path is not a full path."},
      {"empty", TSetupDeleteKind::DirIfEmpty, "Not deleting \"empty\": the path is not a full path."},
      {"C:\\*", TSetupDeleteKind::FilesAndOrSubdirs, "Not deleting \"C:\\*\": the path is a drive or share root."},
      {"C:\\", TSetupDeleteKind::FilesAndOrSubdirs, "Not deleting \"C:\\\": the path is a drive or share root."},
      {"\\\\server\\share\\*.*", TSetupDeleteKind::FilesAndOrSubdirs,
       "Not deleting \"\\\\server\\share\\*.*\": the path is a drive or share root."},
  };
  // One snapshot serves all the cases, with no restore between them, because a refused entry must
  // change nothing.
  const FakeSystemApi::Snapshot before = system.snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshContext();
    data.InstallDeleteEntries = {Deletion(c.name, c.kind)};
    RunInstallDeleteEntries(context());
    EXPECT_EQ(system.snapshot(), before);
    EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(logLines);
  }
}

TEST_F(InstallDeletionsTest, UninstallTimeDeletionsAreRecordedLastFirstWithTheirFlags) {
  // Set before the first call of context(), which builds the constants and the context once and
  // then keeps them.
  values.Is64BitInstallMode = false;
  data.UninstallDeleteEntries = {Deletion("{app}\\*.log", TSetupDeleteKind::Files),
                                 Deletion("{app}\\data", TSetupDeleteKind::FilesAndOrSubdirs),
                                 Deletion("{app}", TSetupDeleteKind::DirIfEmpty),
                                 Deletion("C:\\Windows\\win.ini", TSetupDeleteKind::Files)};
  // Maps positions in the list above to the entry numbers that are reported: the last entry is at
  // position 3 but is announced as 5, so the calls read 5, 3, 2, 0.
  data.StoredIndices.UninstallDeleteEntries = {0, 2, 3, 5};
  AppendUninstallDeleteEntries(context());
  // Each line is the record type, the flags in hex and the path. The kinds give 5 for Files, 3 for
  // DirIfEmpty and D for FilesAndOrSubdirs. The reversed order suits a log that is played back
  // newest first: *.log and data go before {app} is tried, which can by then be empty.
  EXPECT_EQ(records(), (std::vector<std::string>{"129 5 C:\\Windows\\win.ini", "129 3 C:\\App", "129 D C:\\App\\data",
                                                 "129 5 C:\\App\\*.log"}));
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 6 5", "entry 6 3", "entry 6 2", "entry 6 0"}));
  // Recording leaves the file system alone; the fake must not have seen a single call.
  EXPECT_EQ(system.calls, std::vector<std::string>{});

  // Needed before the mode changes, since the old context was built for the other one; it also
  // empties the log. The 64-bit mode adds hex 20 to the flags, so D becomes 2D.
  freshContext();
  values.Is64BitInstallMode = true;
  data.UninstallDeleteEntries = {Deletion("{app}\\data", TSetupDeleteKind::FilesAndOrSubdirs)};
  AppendUninstallDeleteEntries(context());
  EXPECT_EQ(records(), std::vector<std::string>{"129 2D C:\\App\\data"});
}

// Recording refuses more than the install-time deletion test covers: protected system folders and
// paths with dot parts as well. A pattern over the Windows folder is refused, while the single
// file C:\Windows\win.ini is recorded in the test above. "C:\App\..\Windows" is turned down for
// its form, not for the folder it leads to.
TEST_F(InstallDeletionsTest, UninstallTimeDeletionsTheUninstallerWouldRefuseAreNotRecorded) {
  struct Case {
    std::string name;
    TSetupDeleteKind kind;
    std::string logLine;
  } cases[] = {
      {"data\\*", TSetupDeleteKind::Files,
       "Not recording the deletion of \"data\\*\" for the uninstaller: the path is not a full path."},
      {"C:\\*", TSetupDeleteKind::FilesAndOrSubdirs,
       "Not recording the deletion of \"C:\\*\" for the uninstaller: the path is a drive or share root."},
      {"C:\\Windows\\System32", TSetupDeleteKind::DirIfEmpty,
       "Not recording the deletion of \"C:\\Windows\\System32\" for the uninstaller: the path is a protected system "
       "folder."},
      {"C:\\Windows\\*.dll", TSetupDeleteKind::Files,
       "Not recording the deletion of \"C:\\Windows\\*.dll\" for the uninstaller: the path is a protected system "
       "folder."},
      {"C:\\App\\..\\Windows", TSetupDeleteKind::DirIfEmpty,
       "Not recording the deletion of \"C:\\App\\..\\Windows\" for the uninstaller: the path is not in its plain form "
       "(\".\" or \"..\" parts)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshContext();
    data.UninstallDeleteEntries = {Deletion(c.name, c.kind)};
    AppendUninstallDeleteEntries(context());
    // A refusal is not an error: the call returns normally, with a log line in place of the
    // record.
    EXPECT_TRUE(log.Records().empty());
    EXPECT_TRUE(logged(c.logLine)) << ::testing::PrintToString(logLines);
  }
}

TEST_F(InstallDeletionsTest, ConditionsAndTheEntryCalls) {
  FakeScript script;
  script.functions = {"Before", "After", "No"};
  script.booleans = {{"No", false}};
  // The pointer lives in the current context, so a freshContext after this line would lose it. The
  // entries can still be filled in below because they are read from data when the deletions run.
  context().conditions.Script = &script;
  data.InstallDeleteEntries = {Deletion("{app}\\a.tmp", TSetupDeleteKind::Files),
                               Deletion("{app}\\b.txt", TSetupDeleteKind::Files)};
  data.InstallDeleteEntries[0].Check = "No";
  data.InstallDeleteEntries[1].BeforeInstall = "Before";
  data.InstallDeleteEntries[1].AfterInstall = "After";
  RunInstallDeleteEntries(context());
  EXPECT_TRUE(system.exists("C:\\App\\a.tmp"));
  EXPECT_FALSE(system.exists("C:\\App\\b.txt"));
  // A failed Check ends the entry before its other calls, so "No" is followed directly by the
  // second entry's pair, Before ahead of After.
  EXPECT_EQ(script.calledNames(), (std::vector<std::string>{"No", "Before", "After"}));
  // The skipped entry is not announced; the one that ran keeps its position in the list, 1.
  EXPECT_EQ(services.calls, std::vector<std::string>{"entry 5 1"});
}

}  // namespace
