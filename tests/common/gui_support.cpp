// What the screenshot-on-failure listener shares between the platforms: the
// file name of a failed test's screenshot.
#include "tests/common/gui_support.h"

std::string ScreenshotName(const std::string& suite, const std::string& test) {
  std::string name = suite + "." + test;
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return name;
}
