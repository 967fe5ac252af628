// Where the setup data is: from the setup loader's arguments ("/SL4", its
// window, the setup program, the data and file data offsets) or, without a
// loader, in the "-0.bin" file beside the setup program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TSetupDataLocation {
  bool LoaderMode = false;
  uint64_t LoaderWindow = 0;  // the loader's window handle, for its notifications
  std::string SetupProgramPath;
  std::string DataFileName;  // the file that holds the setup data
  uint64_t SetupDataOffset = 0;
  uint64_t FileDataOffset = 0;  // 0: the file data is in slice files
  std::string SourceDir;        // SetupProgramPath's folder, without a trailing backslash
  size_t FirstOptionIndex = 1;  // index in the arguments of the installer's first option
};

// arguments[0] is the program itself; ownPath is the running program's full
// path. A loader argument that is not a decimal number raises ESetupError.
TSetupDataLocation LocateSetupData(const std::vector<std::string>& arguments, const std::string& ownPath);
