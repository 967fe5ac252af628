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
#include "tests/common/fake_system_api.h"

namespace {
// A system whose lookups find something for some shell folders, registry
// values, INI files and variables, and nothing for the rest.
void fillSystem(FakeSystemApi& system) {
  for (int csidl = 0; csidl < 0x40; ++csidl) {
    if (csidl % 3 != 0) system.shellFolders[csidl] = "C:\\Shell\\" + std::to_string(csidl) + "\\";
  }
  for (uint32_t root : {kHKeyClassesRoot, kHKeyCurrentUser, kHKeyLocalMachine, kHKeyUsers}) {
    for (TRegView view : {TRegView::View32, TRegView::View64}) {
      for (const char* key : {"Software", "Software\\A", "Software\\C:\\App"}) {
        system.setValue(view, root, key, "", "{reg value}");
        system.setValue(view, root, key, "Name", "{reg value}");
      }
    }
  }
  system.ini[FakeSystemApi::IniName("C:\\App\\a.ini")]["S"]["K"] = "C:\\App\\a.ini";
  system.environment["PATH"] = "C:\\bin\\";
  system.computerName = "PC";
  system.userName = "user";
  system.windowsFolder = "C:\\WINDOWS";
  system.systemFolder = "C:\\WINDOWS\\system32";
}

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

  static FakeSystemApi system;
  static const bool filled = (fillSystem(system), true);
  (void)filled;
  SystemLookups lookups(system.api());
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
