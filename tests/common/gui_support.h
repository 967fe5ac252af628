// Support for tests that drive windows: on a failed test, a screenshot of the
// screen goes to $ZELK_BUILD_DIR/screenshots/<suite>.<test>.bmp and its path
// is printed, so a failure under Xvfb can be looked at afterwards.
#pragma once

#include <string>

// Installs the screenshot-on-failure listener once; later calls do nothing.
// Returns true, so a test file can install it at start-up:
//   static const bool kGuiSupport = InstallGuiTestSupport();
// Natively there is no screen to take and it only returns true.
bool InstallGuiTestSupport();

// Where the screenshot of a failed test goes; test names with '/' (typed and
// parameterised tests) have it replaced by '_'.
std::string FailureScreenshotPath(const std::string& suite, const std::string& test);
// Its file name without the folder and the extension.
std::string ScreenshotName(const std::string& suite, const std::string& test);
