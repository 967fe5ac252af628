// The screenshot-on-failure listener and the named screenshots of GUI tests,
// on Windows.
#include "tests/common/gui_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/test_paths.h"
#include "tools/testdriver/gui_driver_win32.h"

namespace {

class ScreenshotOnFailure : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo& info) override {
    if (!info.result()->Failed()) return;
    const std::string path = FailureScreenshotPath(info.test_suite_name(), info.name());
    try {
      const SIZE size = testdriver::SaveScreenshot(path);
      std::printf("[ SCREENSHOT ] %s (%ldx%ld)\n", path.c_str(), size.cx, size.cy);
    } catch (const std::exception& e) {
      std::printf("[ SCREENSHOT ] none: %s\n", e.what());
    }
    std::fflush(stdout);
  }
};

}  // namespace

bool InstallGuiTestSupport() {
  static const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
    return true;
  }();
  return installed;
}

std::string ScreenshotFolder() {
  const std::string folder = BuildDir() + "\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

std::string SaveNamedScreenshot(const std::string& name) {
  const std::string path = NamedScreenshotPath(name);
  const SIZE size = testdriver::SaveScreenshot(path);
  std::printf("[ SCREENSHOT ] %s (%ldx%ld)\n", path.c_str(), size.cx, size.cy);
  std::fflush(stdout);
  return path;
}

