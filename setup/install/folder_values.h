// The folder and owner values the constants need, prepared once at start-up
// from the system's folders, environment and registry.
#pragma once

#include <string>

#include "setup/install/system_lookups.h"

struct TFolderValues {
  std::string WinDir;
  std::string SystemDir;
  std::string SysWow64Dir;  // empty when there is none
  std::string SystemDrive;
  std::string ProgramFiles32Dir;
  std::string CommonFiles32Dir;
  std::string ProgramFiles64Dir;  // 64-bit Windows only
  std::string CommonFiles64Dir;
  std::string CmdFilename;
  std::string RegisteredOwner;
  std::string RegisteredOrganization;
};

// On 64-bit Windows a missing 64-bit Program Files or Common Files value
// raises an internal error.
TFolderValues PrepareFolderValues(SystemLookups& lookups, bool isNT, bool isWin64);
