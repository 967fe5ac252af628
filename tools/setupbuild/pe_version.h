// What the builder learns from a file that is a Windows program or library:
// the fixed version numbers of its version resource, and whether its code is
// x86 or x64 (whose call instructions the call filter improves). Read from the
// headers and the resource directory only, the same on every platform.
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/system_files.h"

struct TPeFacts {
  bool isProgram = false;  // an x86 or x64 PE image
  bool hasVersion = false;
  uint32_t versionMS = 0;
  uint32_t versionLS = 0;
};

// Nothing is known of a file that is not such an image; one that cannot be
// opened or read raises EFileError.
TPeFacts ReadPeFacts(SystemFiles& files, const std::string& path);
