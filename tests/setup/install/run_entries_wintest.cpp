// Run entries on the real system: a test program started and waited for,
// its exit code in the log; one not waited for; one through the shell, and
// one the shell cannot find.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/log_file.h"
#include "setup/foundation/real_system_api.h"
#include "setup/install/install_context.h"
#include "setup/install/real_install_services_win32.h"
#include "setup/install/run_entries.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/test_paths.h"
#include "tests/setup/install/install_fakes.h"

namespace {

class RunEntriesOnTheSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadEnglishMessages();
    SetLogDebuggerSink([this](std::string_view text) { lines.emplace_back(text); });
    TConstantValues values;
    values.AppDir = dir.path();
    lookups = std::make_unique<SystemLookups>(RealSystemApi());
    constants = std::make_unique<TConstants>(values, *lookups);
    context = std::make_unique<TInstallContext>(data, *constants, RealSystemApi(), RealInstallServices(), ui);
  }
  void TearDown() override { SetLogDebuggerSink({}); }

  TSetupRunEntry child(const std::string& parameters, TSetupRunWait wait = TSetupRunWait::UntilTerminated) {
    TSetupRunEntry entry;
    entry.Filename = BuildDir() + "\\tests\\common\\process_child.exe";
    entry.Parameters = parameters;
    entry.WorkingDir = "{app}";
    entry.ShowCmd = SW_HIDE;
    entry.Wait = wait;
    return entry;
  }

  ScratchDir dir;
  TSetupData data;
  FakeInstallUi ui;
  std::unique_ptr<SystemLookups> lookups;
  std::unique_ptr<TConstants> constants;
  std::unique_ptr<TInstallContext> context;
  std::vector<std::string> lines;
};

TEST_F(RunEntriesOnTheSystem, AProgramWaitedForLogsItsExitCode) {
  RunOneRunEntry(*context, child("exit 7"));
  EXPECT_TRUE(ui.errorsShown.empty()) << ui.errorsShown[0];
  EXPECT_EQ(lines, (std::vector<std::string>{"-- Run entry --", "Type: Exec",
                                             "Filename: " + child("").Filename, "Parameters: exit 7",
                                             "Process exit code: 7"}));
}

TEST_F(RunEntriesOnTheSystem, AProgramNotWaitedForLogsNoExitCode) {
  RunOneRunEntry(*context, child("sleep 10", TSetupRunWait::NoWait));
  EXPECT_TRUE(ui.errorsShown.empty()) << ui.errorsShown[0];
  EXPECT_EQ(lines.back(), "Parameters: sleep 10");
}

TEST_F(RunEntriesOnTheSystem, TheShellOpensAProgramAndAMissingOneIsShown) {
  TSetupRunEntry entry = child("exit 3");
  entry.Options.Include(TSetupRunOption::ShellExec);
  RunOneRunEntry(*context, entry);
  EXPECT_TRUE(ui.errorsShown.empty()) << ui.errorsShown[0];
  EXPECT_EQ(lines.back(), "Parameters: exit 3");

  entry.Filename = dir.file("missing.exe");
  RunOneRunEntry(*context, entry);
  ASSERT_EQ(ui.errorsShown.size(), 1u);
  EXPECT_NE(ui.errorsShown[0].find("ShellExecuteEx"), std::string::npos) << ui.errorsShown[0];
  EXPECT_NE(ui.errorsShown[0].find(dir.file("missing.exe")), std::string::npos) << ui.errorsShown[0];
}

}  // namespace
