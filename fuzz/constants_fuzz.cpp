// Constant expansion on any text: it ends in a value or in the engine's own
// error, never reads past the text, and a text without braces (and without
// double-byte characters) comes back unchanged. The first byte chooses the
// installer or uninstaller, double-byte lead bytes and 64-bit Windows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/foundation/errors.h"
#include "setup/install/constants.h"

namespace {
class Lookups : public SystemLookups {
 public:
  std::string ShellFolderPath(int csidl) override {
    return csidl % 3 == 0 ? "" : "C:\\Shell\\" + std::to_string(csidl) + "\\";
  }
  bool ReadRegistryString(TRegView, uint32_t, const std::string& subkey, const std::string&,
                          std::string& value) override {
    if (subkey.size() % 2 == 0) return false;
    value = "{reg value}";
    return true;
  }
  bool ReadIniString(const std::string& file, const std::string&, const std::string&, std::string& value) override {
    if (file.empty()) return false;
    value = file;
    return true;
  }
  std::string EnvironmentVariable(const std::string& name) override { return name == "PATH" ? "C:\\bin\\" : ""; }
  std::string ComputerName() override { return "PC"; }
  std::string UserName() override { return "user"; }
  std::string WindowsDir() override { return "C:\\WINDOWS"; }
  std::string SystemDir() override { return "C:\\WINDOWS\\system32"; }
  std::string SysWow64Dir() override { return ""; }
};

class Script : public ScriptCalls {
 public:
  bool FunctionExists(const std::string& name) override { return name == "F"; }
  void RunProcedure(const std::string&, std::span<const TScriptValue>, bool) override {}
  bool RunBooleanFunction(const std::string&, std::span<const TScriptValue>, bool, bool d) override { return d; }
  std::string RunStringFunction(const std::string& name, std::span<const TScriptValue> params, bool,
                                const std::string&) override {
    if (name != "F") throw ESetupError("Script error");
    return "<" + std::get<std::string>(params[0]) + ">";
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  Lookups lookups;
  Script script;
  TConstantValues values;
  values.IsUninstaller = flags & 1;
  values.IsWin64 = flags & 2;
  values.Is64BitInstallMode = flags & 4;
  values.IsAdmin = flags & 8;
  if (flags & 16) {
    for (int c = 0x81; c <= 0xFE; ++c) values.LeadBytes[c >> 3] |= uint8_t(1 << (c & 7));
  }
  values.Folders = PrepareFolderValues(lookups, true, false);
  if (!(flags & 32)) {
    values.AppDir = "C:\\App\\";
    values.GroupName = "Group";
  }
  values.CustomMessages = {{"msg", "%1-%2-%9 {app}", -1}, {"x", "%%", 0}};
  values.InstallerOptions = {"/A=1", "/B"};
  TConstants constants(values, lookups, (flags & 64) ? &script : nullptr);

  const TCustomConstant extra[] = {{"olddata", "old"}, {"break", std::string_view("\0", 1)}};
  try {
    const std::string out = constants.ExpandConstEx(text, extra);
    if (!(flags & 16) && text.find('{') == std::string::npos && out != text) std::abort();
  } catch (const ESetupError&) {
  }
  return 0;
}
