// The screenshot-on-failure listener for GUI tests. Windows only: natively
// there is no screen, and the installer only reports success.
#include "tests/common/gui_support.h"

#include "tests/common/test_paths.h"

#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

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

std::string FailureScreenshotPath(const std::string& suite, const std::string& test) {
  std::string name = suite + "." + test;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  const std::string folder = BuildDir() + "\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\" + name + ".bmp";
}

#else

bool InstallGuiTestSupport() { return true; }

std::string FailureScreenshotPath(const std::string& suite, const std::string& test) {
  std::string name = suite + "." + test;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return BuildDir() + "/screenshots/" + name + ".bmp";
}

#endif
