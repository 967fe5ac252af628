// The Uninstall key: every value in its order for each kind of choice, the
// root and view it goes to, the old key deleted and brought back by a
// rollback, and the script's own values.
#include "setup/install/uninstall_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/install/uninstall_key.h"
#include "tests/common/fault_sweep.h"
#include "tests/setup/install/install_step_rig.h"

namespace {

const std::string kKey = UninstallKeyPath("ZelkTestApp");

struct Choices {
  const char* what;
  bool admin, withTypes, withTasks, noShortcuts, userInfo, modifyPath;
  std::vector<std::string> valueNames;  // in the order written
};

const std::vector<std::string> kHead = {"Zelk Setup: Setup Version", "Zelk Setup: App Path", "InstallLocation",
                                        "Zelk Setup: Icon Group"};
const std::vector<std::string> kTail = {"DisplayName", "UninstallString", "QuietUninstallString",
                                        "DisplayVersion", "Publisher"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class UninstallRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    rig.data.Header.AppVersion = "1.0";
    rig.data.Header.AppPublisher = "Zelk";
    rig.context.uninstaller.Exe = "C:\\Program Files\\Zelk Test\\unins000.exe";
    rig.makeLog();
  }
  std::vector<std::string> writtenNames() const {
    std::vector<std::string> names;
    for (const std::string& call : rig.system.callsStartingWith("regset ")) names.push_back(call.substr(call.find(',') + 1));
    return names;
  }
  std::optional<std::string> value(uint32_t root, const std::string& name, TRegView view = TRegView::View32) const {
    return rig.system.valueText(view, root, kKey, name);
  }

  InstallRig rig;
};

TEST_F(UninstallRegistration, WritesEveryValueInOrderForEachKindOfChoice) {
  const Choices cases[] = {
      {"plain", true, false, false, false, false, false,
       Join({kHead, {"Zelk Setup: User"}, kTail, {"NoModify", "NoRepair"}})},
      {"types: the component choice with the type", true, true, false, false, false, false,
       Join({kHead,
             {"Zelk Setup: User", "Zelk Setup: Setup Type", "Zelk Setup: Selected Components",
              "Zelk Setup: Deselected Components"},
             kTail, {"NoModify", "NoRepair"}})},
      {"tasks: both task lists", false, false, true, false, false, true,
       Join({kHead, {"Zelk Setup: User", "Zelk Setup: Selected Tasks", "Zelk Setup: Deselected Tasks"}, kTail,
             {"ModifyPath", "NoRepair"}})},
      {"no icons and user info", false, true, true, true, true, false,
       Join({kHead,
             {"Zelk Setup: No Icons", "Zelk Setup: User", "Zelk Setup: Setup Type",
              "Zelk Setup: Selected Components", "Zelk Setup: Deselected Components", "Zelk Setup: Selected Tasks",
              "Zelk Setup: Deselected Tasks", "Zelk Setup: User Info: Name", "Zelk Setup: User Info: Organization"},
             kTail, {"NoModify", "NoRepair"}})},
  };
  for (const Choices& c : cases) {
    SCOPED_TRACE(c.what);
    InstallRig fresh;
    fresh.data.Header.AppVersion = "1.0";
    fresh.data.Header.AppPublisher = "Zelk";
    fresh.context.uninstaller.Exe = "C:\\Program Files\\Zelk Test\\unins000.exe";
    fresh.constants.Values().IsAdmin = c.admin;
    if (c.withTypes) {
      fresh.data.Types.resize(2);
      fresh.data.Types[1].Name = "custom";
      fresh.context.choices.SetupType = 1;
      fresh.context.choices.SelectedComponents = {"main", "help files"};
      fresh.context.choices.DeselectedComponents = {"extra"};
    }
    if (c.withTasks) {
      fresh.data.Tasks.resize(2);
      fresh.context.choices.SelectedTasks = {"desktop"};
      fresh.context.choices.DeselectedTasks = {};
    }
    fresh.context.choices.NoShortcuts = c.noShortcuts;
    fresh.context.choices.UserInfoPageShown = c.userInfo;
    fresh.constants.Values().UserInfoName = "Alice A.";
    fresh.constants.Values().UserInfoOrg = "";
    if (c.modifyPath) fresh.data.Header.AppModifyPath = "\"{app}\\setup.exe\" /modify";
    fresh.makeLog();
    RegisterUninstallInfo(fresh.context);

    std::vector<std::string> names;
    for (const std::string& call : fresh.system.callsStartingWith("regset "))
      names.push_back(call.substr(call.find(',') + 1));
    EXPECT_EQ(names, c.valueNames);
    const uint32_t root = c.admin ? kHKeyLocalMachine : kHKeyCurrentUser;
    const auto text = [&](const char* name) { return fresh.system.valueText(TRegView::View32, root, kKey, name); };
    EXPECT_EQ(text("Zelk Setup: App Path"), "C:\\Program Files\\Zelk Test");
    EXPECT_EQ(text("InstallLocation"), "C:\\Program Files\\Zelk Test\\");
    EXPECT_EQ(text("Zelk Setup: User"), "alice");
    EXPECT_EQ(text("DisplayName"), "Zelk Test App 1.0");
    EXPECT_EQ(text("UninstallString"), "\"C:\\Program Files\\Zelk Test\\unins000.exe\"");
    EXPECT_EQ(text("QuietUninstallString"), "\"C:\\Program Files\\Zelk Test\\unins000.exe\" /SILENT");
    if (c.withTypes) {
      EXPECT_EQ(text("Zelk Setup: Setup Type"), "custom");
      EXPECT_EQ(text("Zelk Setup: Selected Components"), "main,\"help files\"");
      EXPECT_EQ(text("Zelk Setup: Deselected Components"), "extra");
    }
    if (c.withTasks) EXPECT_EQ(text("Zelk Setup: Deselected Tasks"), "");
    if (c.userInfo) EXPECT_EQ(text("Zelk Setup: User Info: Name"), "Alice A.");
    if (c.modifyPath) EXPECT_EQ(text("ModifyPath"), "\"C:\\Program Files\\Zelk Test\\setup.exe\" /modify");
    const auto& values = fresh.system.keys[FakeSystemApi::RegName(TRegView::View32, root, kKey)].values;
    EXPECT_EQ(values.at("NoRepair"), (FakeSystemApi::Value{kRegDword, std::string("\1\0\0\0", 4)}));
    if (c.noShortcuts)
      EXPECT_EQ(values.at("Zelk Setup: No Icons"), (FakeSystemApi::Value{kRegDword, std::string("\1\0\0\0", 4)}));

    ASSERT_EQ(fresh.log->Count(), 1);
    const TUninstallRecord& record = fresh.log->Records().back();
    EXPECT_EQ(record.Typ, utRegDeleteTree);
    EXPECT_EQ(static_cast<uint32_t>(record.ExtraData), root);
    EXPECT_EQ(record.Strings(), std::vector<std::string>{kKey});
  }
}

TEST_F(UninstallRegistration, WithoutCreateAppFolderThePathIsEmptyAndThereIsNoInstallLocation) {
  rig.data.Header.Options.Exclude(TSetupHeaderOption::CreateAppFolder);
  RegisterUninstallInfo(rig.context);
  EXPECT_EQ(value(kHKeyLocalMachine, "Zelk Setup: App Path"), "");
  EXPECT_EQ(value(kHKeyLocalMachine, "InstallLocation"), std::nullopt);
}

TEST_F(UninstallRegistration, TheDisplayNameIsTheUninstallNameCutTo63Characters) {
  rig.data.Header.UninstallDisplayName = std::string(70, 'n');
  rig.data.Header.UninstallDisplayIcon = "{app}\\app.exe,0";
  RegisterUninstallInfo(rig.context);
  EXPECT_EQ(value(kHKeyLocalMachine, "DisplayName"), std::string(63, 'n'));
  EXPECT_EQ(value(kHKeyLocalMachine, "DisplayIcon"), "C:\\Program Files\\Zelk Test\\app.exe,0");
}

TEST_F(UninstallRegistration, GoesToTheInstallationsRegistryView) {
  rig.constants.Values().Is64BitInstallMode = true;
  rig.constants.Values().IsWin64 = true;
  RegisterUninstallInfo(rig.context);
  EXPECT_TRUE(rig.system.keyExists(TRegView::View64, kHKeyLocalMachine, kKey));
  EXPECT_FALSE(rig.system.keyExists(TRegView::View32, kHKeyLocalMachine, kKey));
  EXPECT_EQ(static_cast<uint32_t>(rig.log->Records().back().ExtraData), kHKeyLocalMachine | kRegView64Bit);
}

TEST_F(UninstallRegistration, DeletesTheOldKeysAndARollbackBringsThemBack) {
  rig.system.setValue(TRegView::View32, kHKeyLocalMachine, kKey, "DisplayName", "Old Version");
  rig.system.setRawValue(TRegView::View32, kHKeyLocalMachine, kKey, "Custom", kRegBinary, std::string("\0\1", 2));
  rig.system.setValue(TRegView::View32, kHKeyLocalMachine, kKey + "\\Sub", "Inner", "x");
  rig.system.setValue(TRegView::View32, kHKeyCurrentUser, kKey, "DisplayName", "Per-user copy");
  const FakeSystemApi::Snapshot before = rig.system.snapshot();

  RegisterUninstallInfo(rig.context);
  EXPECT_EQ(value(kHKeyLocalMachine, "DisplayName"), "Zelk Test App 1.0");
  EXPECT_EQ(value(kHKeyLocalMachine, "Custom"), std::nullopt);
  EXPECT_FALSE(rig.system.keyExists(TRegView::View32, kHKeyLocalMachine, kKey + "\\Sub"));
  EXPECT_FALSE(rig.system.keyExists(TRegView::View32, kHKeyCurrentUser, kKey));

  rig.context.rollback.Restore();
  EXPECT_TRUE(rig.system.snapshot() == before) << rig.system.describe();
}

TEST_F(UninstallRegistration, ARollbackRemovesANewKeyWhereThereWasNone) {
  const FakeSystemApi::Snapshot before = rig.system.snapshot();
  RegisterUninstallInfo(rig.context);
  ASSERT_TRUE(rig.system.keyExists(TRegView::View32, kHKeyLocalMachine, kKey));
  rig.context.rollback.Restore();
  EXPECT_TRUE(rig.system.snapshot() == before) << rig.system.describe();
}

TEST_F(UninstallRegistration, AKeyThatCannotBeReadIsNotDeleted) {
  rig.system.setValue(TRegView::View32, kHKeyCurrentUser, kKey, "DisplayName", "Per-user copy");
  rig.system.unopenableKeys.insert(FakeSystemApi::RegName(TRegView::View32, kHKeyCurrentUser, kKey));
  const std::string text = SetupErrorText([&] { RegisterUninstallInfo(rig.context); });
  EXPECT_EQ(text.rfind("The registry key could not be opened:\r\nHKEY_CURRENT_USER\\" + kKey + "\r\n\r\n", 0), 0u)
      << text;
  EXPECT_NE(text.find("RegOpenKeyEx failed; code 5."), std::string::npos) << text;
  EXPECT_EQ(value(kHKeyCurrentUser, "DisplayName"), "Per-user copy");
}

TEST_F(UninstallRegistration, TheScriptAddsItsValuesToTheOpenKeyAndItsErrorIsShownOnly) {
  FakeScript script;
  script.functions = {"RegisterPreviousData"};
  script.failing = {"RegisterPreviousData"};
  rig.context.script = &script;
  RegisterUninstallInfo(rig.context);
  ASSERT_EQ(script.calledNames(), std::vector<std::string>{"RegisterPreviousData"});
  ASSERT_EQ(script.calls[0].params.size(), 1u);
  EXPECT_NE(std::get<int32_t>(script.calls[0].params[0]), 0);
  ASSERT_EQ(rig.ui.errorsShown.size(), 1u);
  EXPECT_NE(rig.ui.errorsShown[0].find("RegisterPreviousData failed"), std::string::npos);
  EXPECT_EQ(rig.log->Count(), 1);  // the key's record still follows
}

TEST_F(UninstallRegistration, AFailedWriteNamesTheKeyAndEveryFailureRollsBackToTheStateBefore) {
  rig.system.setValue(TRegView::View32, kHKeyLocalMachine, kKey, "DisplayName", "Old Version");
  rig.system.setValue(TRegView::View32, kHKeyCurrentUser, kKey, "Other", "kept");
  const FakeSystemApi::Snapshot before = rig.system.snapshot();
  const uint64_t failures = RunFaultSweep(
      FakeSystemFaults([&]() -> FakeSystemApi& { return rig.system; }, kErrorAccessDenied, FakeFacet::Registry),
      FaultSweep{
          .setUp = [&] { rig.makeLog(); },
          .operation = [&] { RegisterUninstallInfo(rig.context); },
          .afterFailure =
              [&](const FaultAttempt& attempt) {
                // A write, create or open error with the key's name; a
                // failed deletion of the old key goes unraised.
                if (attempt.thrown) {
                  try {
                    std::rethrow_exception(attempt.thrown);
                  } catch (const ESetupError& e) {
                    EXPECT_EQ(std::string(e.what()).rfind("The registry key could not be ", 0), 0u) << e.what();
                    EXPECT_NE(std::string(e.what()).find(kKey), std::string::npos) << e.what();
                  }
                }
                rig.system.ClearFault();
                rig.context.rollback.Restore();
                EXPECT_TRUE(rig.system.snapshot() == before) << rig.system.describe();
                EXPECT_EQ(rig.system.OpenKeys(), 0u);
              },
          .afterSuccess =
              [&] {
                EXPECT_EQ(value(kHKeyLocalMachine, "DisplayName"), "Zelk Test App 1.0");
                rig.context.rollback.Restore();
                EXPECT_TRUE(rig.system.snapshot() == before) << rig.system.describe();
              },
      });
  EXPECT_GT(failures, 10u);
}

}  // namespace
