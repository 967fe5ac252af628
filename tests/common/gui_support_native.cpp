// Natively there is no screen, and the listener is not installed.
#include "tests/common/gui_support.h"

#include "tests/common/test_paths.h"

bool InstallGuiTestSupport() { return true; }

std::string FailureScreenshotPath(const std::string& suite, const std::string& test) {
  return BuildDir() + "/screenshots/" + ScreenshotName(suite, test) + ".bmp";
}
