// INI entries on the fake system: what is written when, the records, what a
// rollback keeps and brings back, the error box, and a fault sweep.
#include "setup/install/install_ini.h"

#include <gtest/gtest.h>

#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_entry_builders.h"
#include "tests/setup/install/install_entries_fixture.h"

namespace {

using O = TSetupIniOption;

class InstallIniTest : public InstallEntriesTest {
 protected:
  std::optional<std::string> iniValue(const std::string& file, const std::string& section, const std::string& key) {
    const auto f = system.ini.find(FakeSystemApi::IniName(file));
    if (f == system.ini.end()) return std::nullopt;
    const auto s = f->second.find(section);
    if (s == f->second.end()) return std::nullopt;
    const auto k = s->second.find(key);
    if (k == s->second.end()) return std::nullopt;
    return k->second;
  }
};

TEST_F(InstallIniTest, WritesWhatTheEntriesAskAndRecordsItsRemoval) {
  system.ini[FakeSystemApi::IniName("C:\\App\\app.ini")]["Main"]["Keep"] = "mine";
  data.IniEntries = {
      IniEntry("{app}\\app.ini", "Main", "Path", "{app}", {O::HasValue, O::UninsDeleteEntry}),
      IniEntry("{app}\\app.ini", "Main", "Keep", "theirs", {O::HasValue, O::CreateKeyIfMissing}),
      IniEntry("{app}\\app.ini", "Main", "NoValue", "x", {O::UninsDeleteSectionIfEmpty}),
      IniEntry("{app}\\app.ini", "Other", "", "x", {O::HasValue, O::UninsDeleteSection, O::UninsDeleteEntry}),
      IniEntry("", "Windows", "Zelk", "1", {O::HasValue}),
  };
  WriteIniEntries(context());
  EXPECT_EQ(iniValue("C:\\App\\app.ini", "Main", "Path"), "C:\\App");
  EXPECT_EQ(iniValue("C:\\App\\app.ini", "Main", "Keep"), "mine");
  EXPECT_FALSE(iniValue("C:\\App\\app.ini", "Main", "NoValue"));
  EXPECT_FALSE(iniValue("C:\\App\\app.ini", "Other", ""));
  EXPECT_EQ(iniValue("win.ini", "Windows", "Zelk"), "1");  // an empty file name is the system profile
  EXPECT_TRUE(system.exists("C:\\App"));
  EXPECT_EQ(records(), (std::vector<std::string>{"129 2 C:\\App", "132 0 C:\\App\\app.ini Main Path",
                                                 "133 1 C:\\App\\app.ini Main",
                                                 "133 0 C:\\App\\app.ini Other"}));
  EXPECT_EQ(context().progress.Value(), 1000u);
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"entry 3 0", "entry 3 1", "entry 3 2", "entry 3 3", "entry 3 4"}));
}

TEST_F(InstallIniTest, RollbackKeepsWhatExistedAndBringsBackItsValue) {
  system.addDir("C:\\App");
  system.ini[FakeSystemApi::IniName("C:\\App\\app.ini")]["Main"]["Path"] = "old";
  system.ini[FakeSystemApi::IniName("C:\\App\\app.ini")]["Main"]["Other"] = "theirs";
  const FakeSystemApi::Snapshot before = system.snapshot();
  data.IniEntries = {
      IniEntry("{app}\\app.ini", "Main", "Path", "new", {O::HasValue, O::UninsDeleteEntry, O::UninsDeleteSection}),
      IniEntry("{app}\\conf\\deep\\fresh.ini", "Fresh", "Key", "new", {O::HasValue}),  // no records at all
      IniEntry("{app}\\app.ini", "Main", "Added", "new", {O::HasValue, O::UninsDeleteEntry}),
  };
  WriteIniEntries(context());
  // The uninstaller still removes all of it: the records are those of any
  // installation; only the rollback passes over some.
  EXPECT_TRUE(system.exists("C:\\App\\conf\\deep"));
  EXPECT_EQ(records(), (std::vector<std::string>{"133 0 C:\\App\\app.ini Main", "132 0 C:\\App\\app.ini Main Path",
                                                 "129 2 C:\\App\\conf", "129 2 C:\\App\\conf\\deep",
                                                 "132 0 C:\\App\\app.ini Main Added"}));
  EXPECT_EQ(skippedRecords(), (std::vector<std::string>{"133 0 C:\\App\\app.ini Main",
                                                        "132 0 C:\\App\\app.ini Main Path"}));
  rollBack();
  EXPECT_EQ(system.snapshot(), before) << system.describe();
}

TEST_F(InstallIniTest, AFailedWriteAsksAndIgnoreSkipsTheEntry) {
  system.addDir("C:\\App");
  data.IniEntries = {IniEntry("{app}\\app.ini", "Main", "Path", "x", {O::HasValue, O::UninsDeleteEntry})};
  system.FailCall(FakeFacet::Ini, 3, kErrorAccessDenied, FaultRepeat::FromThenOn);  // after the two reads
  Boxes().answers = {MsgBox::kIdRetry, MsgBox::kIdIgnore};
  WriteIniEntries(context());
  system.ClearFault();
  ASSERT_EQ(Boxes().texts.size(), 2u);
  EXPECT_EQ(Boxes().texts[0],
            "The INI file \"C:\\App\\app.ini\" could not be written.\r\n\r\nClick Retry to try again, Ignore to skip "
            "this entry, or Abort to cancel the installation.");
  EXPECT_EQ(records(), std::vector<std::string>{"132 0 C:\\App\\app.ini Main Path"});

  freshContext();
  system.FailCall(FakeFacet::Ini, 3, kErrorAccessDenied, FaultRepeat::FromThenOn);
  EXPECT_THROW(WriteIniEntries(context()), EAbort);
  system.ClearFault();
}

TEST_F(InstallIniTest, AFailureAtAnyCallLeavesTheOldStateAfterTheRollbackOrTheNewOne) {
  system.addDir("C:\\App");
  system.ini[FakeSystemApi::IniName("C:\\App\\app.ini")]["Main"]["Path"] = "old";
  const FakeSystemApi::Snapshot old = system.snapshot();
  data.IniEntries = {
      IniEntry("{app}\\app.ini", "Main", "Path", "new", {O::HasValue, O::UninsDeleteEntry}),
      IniEntry("{app}\\app.ini", "Main", "Version", "2", {O::HasValue, O::UninsDeleteEntry}),
      IniEntry("{app}\\app.ini", "Extra", "On", "1", {O::HasValue, O::UninsDeleteSectionIfEmpty}),
      IniEntry("{app}\\conf\\new.ini", "Main", "On", "1", {O::HasValue}),
  };
  WriteIniEntries(context());
  const FakeSystemApi::Snapshot fresh = system.snapshot();
  rollBack();
  ASSERT_EQ(system.snapshot(), old);

  bool raised = false;
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([this]() -> FakeSystemApi& { return system; }, kErrorAccessDenied),
      FaultSweep{
          [&] {
            freshContext();
            system.ini = old.ini;
            system.nodes = old.nodes;
          },
          [&] { WriteIniEntries(context()); },
          [&](const FaultAttempt& attempt) {
            if (attempt.thrown) {
              raised = true;
              rollBack();
              EXPECT_EQ(system.snapshot(), old) << system.describe();
            } else {
              EXPECT_TRUE(system.snapshot() == fresh || system.snapshot() == old) << system.describe();
            }
          },
          [&] { EXPECT_EQ(system.snapshot(), fresh); },
      });
  EXPECT_GT(failures, 5u);
  EXPECT_TRUE(raised);
}

}  // namespace
