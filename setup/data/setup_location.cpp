// Loader mode or plain mode, decided from the command line alone.
#include "setup/data/setup_location.h"

#include "setup/data/setup_data.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/number_text.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

uint64_t DecimalArgument(const std::string& text) {
  const auto value = ParseDigits(text, 10, UINT64_MAX);
  if (!value) throw ESetupError("'" + text + "' is not a valid integer value");
  return *value;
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
  location.SourceDir = PathExtractDir(location.SetupProgramPath, SystemLeadBytes());
  return location;
}
