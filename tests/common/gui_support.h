// Support for tests that drive windows: on a failed test, a screenshot of the
// screen goes to $ZELK_BUILD_DIR/screenshots/<suite>.<test>.bmp and its path
// is printed, so a failure under Xvfb can be looked at afterwards. A test can
// also save a screenshot of its own there, passed or not, for a person to
// look at (the wizard's pages at each DPI).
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

// $ZELK_BUILD_DIR/screenshots with a separator at its end; on Windows the
// folder is made when it is missing.
std::string ScreenshotFolder();
// Where a screenshot named name goes: the same folder, the name with '/',
// '\' and ':' replaced by '_', and ".bmp".
std::string NamedScreenshotPath(const std::string& name);
// Windows only: saves the screen there now, whatever the test's outcome,
// prints "[ SCREENSHOT ] <path> (<width>x<height>)" and returns the path. A
// screenshot that cannot be saved throws (testdriver::GuiDriverError), as a
// test that is meant to leave one has failed without it.
std::string SaveNamedScreenshot(const std::string& name);
