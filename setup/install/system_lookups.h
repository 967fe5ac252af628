// The facts of the target system that constants read: shell folders, registry
// and INI values, the environment, names and system folders, each asked of
// the facet that has it.
#pragma once

#include <cstdint>
#include <string>

#include "setup/foundation/registry_view.h"
#include "setup/foundation/system_api.h"

class SystemLookups {
 public:
  explicit SystemLookups(const SystemApi& system) : system_(system) {}

  // The folder of a CSIDL as the system has it (created when missing), as a
  // full path; empty when the system has none.
  std::string ShellFolderPath(int csidl) { return system_.shell.FolderPath(csidl); }
  // True when the key opens for reading and the value is a string
  // (REG_SZ or REG_EXPAND_SZ, taken unexpanded).
  bool ReadRegistryString(TRegView view, uint32_t rootKey, const std::string& subkey, const std::string& valueName,
                          std::string& value);
  // True when the file's section has the key; value is then its text.
  bool ReadIniString(const std::string& fileName, const std::string& section, const std::string& key,
                     std::string& value) {
    return system_.ini.ReadString(fileName, section, key, value);
  }
  std::string EnvironmentVariable(const std::string& name) { return system_.processes.EnvironmentVariable(name); }
  std::string ComputerName() { return system_.processes.ComputerName(); }
  std::string UserName() { return system_.processes.UserName(); }
  // Without a trailing backslash; SysWow64Dir is empty where there is none.
  std::string WindowsDir() { return system_.files.WindowsFolder(); }
  std::string SystemDir() { return system_.files.SystemFolder(); }
  std::string SysWow64Dir() { return system_.files.SysWow64Folder(); }

 private:
  SystemApi system_;
};
