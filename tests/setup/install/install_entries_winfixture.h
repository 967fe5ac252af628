// The entry parts' Wine tests: an install context over the real facets,
// with the fake services (no helper programs, no debugger) and installing
// page, and the step's rollback of what the parts recorded.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/install/constants.h"
#include "setup/install/install_context.h"
#include "setup/uninstall/undo.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/system_snapshot_win32.h"
#include "tests/common/test_paths.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/uninstall/fake_undo_services.h"

class TWinTestUninstallLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

class RealInstallEntriesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  RealInstallEntriesTest() {
    values.IsWin64 = IsWin64();
    values.Folders = PrepareFolderValues(lookups, true, values.IsWin64);
    values.AppDir = dir.path() + "\\App";
    values.GroupName = "Zelk Entries Test";
  }

  TInstallContext& context() {
    if (!context_) {
      constants_ = std::make_unique<TConstants>(values, lookups);
      context_ = std::make_unique<TInstallContext>(data, *constants_, RealSystemApi(), services, ui);
      context_->log = &log;
    }
    return *context_;
  }
  void rollBack() {
    TInstallContext& c = context();
    FakeUndoServices undo(unusedFake);
    RollBackUninstallRecords(log, RealSystemApi(), undo, [&c](const TUninstallRecord& r) { return c.rollback.SkippedInRollback(r); });
    c.rollback.Restore();
  }

  // A name of this process's own, as the Wine tests share one prefix.
  static std::string Unique(const std::string& stem) { return stem + "-" + std::to_string(GetCurrentProcessId()); }

  SystemLookups lookups{RealSystemApi()};
  ScratchDir dir;
  TConstantValues values;
  FakeSystemApi unusedFake;  // the fake services' restart renames, which no entry uses
  FakeInstallServices services{unusedFake};
  FakeInstallUi ui;
  TSetupData data;
  TWinTestUninstallLog log;

 private:
  std::unique_ptr<TConstants> constants_;
  std::unique_ptr<TInstallContext> context_;
};
