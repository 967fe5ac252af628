// The installer's log: what it takes from the installation, and what it
// shows of a record a rollback could not undo.
#include "setup/install/setup_uninstall_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "setup/foundation/errors.h"
#include "tests/common/fake_install_services.h"

namespace {

TEST(SetupUninstallLog, TakesTheInstallationsIdentityAndHeaderFlags) {
  struct Case {
    bool mode64, admin, win64, uninstallRestart, environment;
    uint8_t flags;
  };
  const Case cases[] = {
      {false, false, false, false, false, 0x04},
      {true, true, true, true, true, 0x3D},
      {false, true, false, false, true, 0x15},
      {false, false, true, true, false, 0x2C},
  };
  FakeInstallUi ui;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.flags));
    const TSetupUninstallLog log(ui, {"App{Id}", "The App", c.mode64, c.admin, c.win64, c.uninstallRestart,
                                      c.environment});
    EXPECT_EQ(log.AppId, "App{Id}");
    EXPECT_EQ(log.AppName, "The App");
    EXPECT_EQ(log.Uses64BitIdentifier, c.mode64);
    EXPECT_EQ(log.Flags, c.flags);
  }
}

TEST(SetupUninstallLog, ShowsARecordsErrorButNotAnAbort) {
  FakeInstallUi ui;
  TSetupUninstallLog log(ui, {"App", "App"});
  try {
    throw ESetupError("could not delete");
  } catch (...) {
    log.ReportRecordError();
  }
  try {
    throw EAbort();
  } catch (...) {
    log.ReportRecordError();
  }
  EXPECT_EQ(ui.errorsShown, std::vector<std::string>{"could not delete"});
}

}  // namespace
