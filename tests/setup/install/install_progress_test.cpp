#include "setup/install/install_progress.h"

#include <gtest/gtest.h>

#include "setup/foundation/errors.h"
#include "tests/common/fake_install_services.h"

namespace {

TEST(InstallProgress, ATotalOfTheBarsRangeOrMoreIsHalvedUntilItFitsAndThePositionShiftsWithIt) {
  struct Case {
    uint64_t total, value;
    uint32_t barMaximum, barPosition;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF},  // just below: as it is
      {0x10000000, 0x10000000, 0x08000000, 0x08000000},  // once halved
      {0x10000000, 3, 0x08000000, 1},
      {uint64_t(5) << 40, uint64_t(1) << 40, uint32_t(5) << 25, uint32_t(1) << 25},  // 15 halvings
  };
  for (const Case& c : cases) {
    FakeInstallUi ui;
    TInstallProgress progress(ui);
    progress.SetMaximum(c.total);
    progress.Set(c.value);
    EXPECT_EQ(progress.BarMaximum(), c.barMaximum) << c.total;
    EXPECT_EQ(progress.BarPosition(), c.barPosition) << c.total;
    EXPECT_EQ(ui.maximum, c.barMaximum);
    EXPECT_EQ(ui.position, c.barPosition);
    EXPECT_LT(ui.maximum, 0x10000000u);
  }
}

TEST(InstallProgress, EveryAdvanceLetsTheWindowsRunSoThatACancelStopsTheStepThere) {
  FakeInstallUi ui;
  TInstallProgress progress(ui);
  progress.SetMaximum(100);
  ui.cancelAtMessageLoop = 2;
  progress.Add(10);
  EXPECT_THROW(progress.Add(10), EAbort);
  EXPECT_EQ(progress.Value(), 20u);  // the bar shows where the cancel came
}

TEST(InstallProgress, ACounterPastTheTotalKeepsTheBarFull) {
  FakeInstallUi ui;
  TInstallProgress progress(ui);
  progress.SetMaximum(0x20000000);
  progress.Set(0x30000000);
  EXPECT_EQ(progress.BarPosition(), progress.BarMaximum());
}

}  // namespace
