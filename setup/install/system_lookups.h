// The facts of the target system that constants read: shell folders, registry
// and INI values, the environment, names and system folders. Windows asks the
// system; the native stand-in answers from the environment only.
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_codes.h"

class SystemLookups {
 public:
  virtual ~SystemLookups() = default;
  // The folder of a CSIDL as the system has it (created when missing), as a
  // full path; empty when the system has none.
  virtual std::string ShellFolderPath(int csidl) = 0;
  // True when the key opens for reading and the value is a string
  // (REG_SZ or REG_EXPAND_SZ, taken unexpanded).
  virtual bool ReadRegistryString(TRegView view, uint32_t rootKey, const std::string& subkey,
                                  const std::string& valueName, std::string& value) = 0;
  // True when the file's section has the key; value is then its text.
  virtual bool ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                             std::string& value) = 0;
  virtual std::string EnvironmentVariable(const std::string& name) = 0;  // empty when not set
  virtual std::string ComputerName() = 0;
  virtual std::string UserName() = 0;
  // Without a trailing backslash; SysWow64Dir is empty where there is none.
  virtual std::string WindowsDir() = 0;
  virtual std::string SystemDir() = 0;
  virtual std::string SysWow64Dir() = 0;
};

// The running system's lookups (one per process).
SystemLookups& PlatformLookups();

#ifdef _WIN32
// The SHGetFolderPathA that the driver bound from the shell-folder module it
// chose; until it sets one (or after it sets null), shell32's or
// shfolder.dll's own.
void SetShGetFolderPathFunction(void* function);
#endif
