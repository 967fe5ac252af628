// Natively there is no screen, and the listener is not installed.
#include "tests/common/gui_support.h"

#include "tests/common/test_paths.h"

bool InstallGuiTestSupport() { return true; }

std::string ScreenshotFolder() { return BuildDir() + "/screenshots/"; }
