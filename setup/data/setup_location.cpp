// Loader mode or plain mode, decided from the command line alone.
#include "setup/data/setup_location.h"

#include "setup/data/setup_data.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/number_text.h"

namespace {

bool SameTextAscii(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; i++) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

uint64_t DecimalArgument(const std::string& text) {
  const auto value = ParseDigits(text, 10, UINT64_MAX);
  if (!value) throw ESetupError("'" + text + "' is not a valid integer value");
  return *value;
}

std::string FolderOf(const std::string& path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] != '\\' && path[end - 1] != '/' && path[end - 1] != ':') end--;
  // Keep the separator only where it is the root's.
  if (end > 0 && (path[end - 1] == '\\' || path[end - 1] == '/') && !(end >= 2 && path[end - 2] == ':') &&
      end != 1) {
    end--;
  }
  return path.substr(0, end);
}

}  // namespace

TSetupDataLocation LocateSetupData(const std::vector<std::string>& arguments, const std::string& ownPath) {
  TSetupDataLocation location;
  // The loader passes its window, the setup program and both offsets, so it
  // needs five arguments after the program name; fewer is a plain command
  // line whatever its first word.
  if (arguments.size() >= 6 && SameTextAscii(arguments[1], "/SL4")) {
    location.LoaderMode = true;
    location.LoaderWindow = DecimalArgument(arguments[2]);
    location.SetupProgramPath = arguments[3];
    location.SetupDataOffset = DecimalArgument(arguments[4]);
    location.FileDataOffset = DecimalArgument(arguments[5]);
    location.DataFileName = location.SetupProgramPath;
    location.FirstOptionIndex = 6;
  } else {
    location.SetupProgramPath = ownPath;
    location.DataFileName = SetupDataFileName(ownPath);
    location.FirstOptionIndex = 1;
  }
  location.SourceDir = FolderOf(location.SetupProgramPath);
  return location;
}
