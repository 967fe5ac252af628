// What the screenshot helpers share between the platforms: the file names of
// the screenshots.
#include "tests/common/gui_support.h"

namespace {

std::string FileNameOf(std::string name) {
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  return name;
}

}  // namespace

std::string ScreenshotName(const std::string& suite, const std::string& test) {
  return FileNameOf(suite + "." + test);
}

std::string FailureScreenshotPath(const std::string& suite, const std::string& test) {
  return ScreenshotFolder() + ScreenshotName(suite, test) + ".bmp";
}

std::string NamedScreenshotPath(const std::string& name) { return ScreenshotFolder() + FileNameOf(name) + ".bmp"; }
