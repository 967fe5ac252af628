// The folder of the running setuptool, from the link the system keeps to the
// program's own file.
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/setuptool/setuptool_commands.h"

std::string ToolFolder() {
  // The program itself, not the folder it was started from or a link to it.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return ".";
  return self.parent_path().string();
}
