// Directory entries on the fake system: the application folder first, each
// entry's folder as a full path with its options, attributes and
// permissions.
#include "setup/install/install_dirs.h"

#include <gtest/gtest.h>

#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_entries_fixture.h"

namespace {

using O = TSetupDirOption;

TSetupDirEntry Dir(const std::string& name, TSetFlags<O, 1> options = {}) {
  TSetupDirEntry e;
  e.DirName = name;
  e.Options = options;
  return e;
}

class InstallDirsTest : public InstallEntriesTest {};

TEST_F(InstallDirsTest, TheApplicationFolderComesFirstThenEachEntryWithItsOptions) {
  // Exists before the run, so that its record can be told apart from those of the folders the run
  // creates.
  system.addDir("C:\\Shared");
  data.Dirs = {Dir("{app}\\data\\"), Dir("{app}\\kept", {O::UninsNeverUninstall}),
               Dir("{app}\\scratch", {O::DeleteAfterInstall}), Dir("C:\\Shared", {O::UninsAlwaysUninstall}),
               Dir("C:\\Other")};
  // The active language is English, so this entry is passed over: no folder, no record and no
  // entry call.
  data.Dirs[4].Languages = "german";
  context().conditions.ActiveLanguageName = "english";
  CreateDirEntries(context());
  for (const char* dir : {"C:\\App", "C:\\App\\data", "C:\\App\\kept", "C:\\App\\scratch"}) {
    EXPECT_TRUE(system.exists(dir)) << dir;
  }
  EXPECT_FALSE(system.exists("C:\\Other"));
  // The application folder is recorded although no entry names it. The trailing backslash of
  // "data\" is gone, "kept" has no record because of its option, and "scratch" goes to the list of
  // folders to delete at the end instead. C:\Shared is recorded despite being there already,
  // because its option asks for that.
  EXPECT_EQ(records(), (std::vector<std::string>{"129 2 C:\\App", "129 2 C:\\App\\data", "129 2 C:\\Shared"}));
  EXPECT_EQ(skippedRecords(), std::vector<std::string>{"129 2 C:\\Shared"});  // it was there before
  ASSERT_EQ(context().deleteDirsAtEnd.size(), 1u);
  EXPECT_EQ(context().deleteDirsAtEnd[0].Path, "C:\\App\\scratch");
  // Four calls for five entries; creating the application folder itself is not announced as an
  // entry.
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 0 0", "entry 0 1", "entry 0 2", "entry 0 3"}));
}

TEST_F(InstallDirsTest, AttributesAndPermissions) {
  values.Is64BitInstallMode = true;
  data.Permissions = {{std::string(40, '\0')}};
  data.Dirs = {Dir("{app}\\Hidden")};
  data.Dirs[0].Attribs = kFileAttributeHidden;
  // An index into data.Permissions, not a permission value.
  data.Dirs[0].PermissionsEntry = 0;
  // A failure to set permissions is logged and does not stop the step: nothing is raised and the
  // folder is still recorded.
  services.permissionsFail = true;
  CreateDirEntries(context());
  EXPECT_EQ(system.nodes[FakeSystemApi::Norm("C:\\App\\Hidden")].attributes,
            kFileAttributeDirectory | kFileAttributeHidden);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"entry 0 0", "permission file 64 C:\\App\\Hidden 2"}));
  EXPECT_TRUE(logged("Setting permissions on directory: C:\\App\\Hidden"));
  EXPECT_TRUE(logged("Failed to set permissions on directory."));
  // The flags are 22 where the 32-bit run above has 2: the 64-bit mode adds hex 20.
  EXPECT_EQ(records(), (std::vector<std::string>{"129 22 C:\\App", "129 22 C:\\App\\Hidden"}));
}

// C:\Shared is there beforehand and is recorded for uninstall, so the sweep also shows that a
// rollback does not remove it.
TEST_F(InstallDirsTest, AFailureAtAnyCallLeavesTheOldStateAfterTheRollback) {
  system.addDir("C:\\Shared");
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.Dirs = {Dir("{app}\\data\\deep"), Dir("C:\\Shared", {O::UninsAlwaysUninstall}), Dir("{app}\\logs")};
  data.Dirs[2].Attribs = kFileAttributeHidden;
  bool raised = false;
  RunFaultSweep(FakeSystemFaults([this]() -> FakeSystemApi& { return system; }, kErrorAccessDenied),
                FaultSweep{
                    [&] {
                      // Each attempt needs its own log and rollback memory as well as the old
                      // files; otherwise it would undo steps of the attempt before.
                      freshContext();
                      system.nodes = before.nodes;
                    },
                    [&] { CreateDirEntries(context()); },
                    [&](const FaultAttempt& attempt) {
                      // An injected failure need not surface as an exception, so this gathers over
                      // the attempts, and the check after the sweep asks for at least one that
                      // did.
                      raised |= attempt.thrown != nullptr;
                      // Must use the context of the run that failed, since its log and rollback
                      // memory say what to undo.
                      rollBack();
                      EXPECT_EQ(system.snapshot(), before) << system.describe();
                    },
                    [&] {
                      // The run without a failure has to create the nested folder, and must be
                      // just as reversible.
                      EXPECT_TRUE(system.exists("C:\\App\\data\\deep"));
                      rollBack();
                      EXPECT_EQ(system.snapshot(), before) << system.describe();
                    },
                });
  EXPECT_TRUE(raised);
}

}  // namespace
