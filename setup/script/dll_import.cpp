// The DLL name rules of the script's external routines.
#include "setup/script/dll_import.h"

#include <cstring>

#include "setup/foundation/errors.h"
#include "setup/script/script_constants.h"

namespace {

bool TakePrefix(std::string& name, const char* prefix) {
  size_t length = std::strlen(prefix);
  if (name.compare(0, length, prefix) != 0) return false;
  name.erase(0, length);
  return true;
}

std::string Expand(const TDllImportContext& context, const std::string& text) {
  if (!context.constants) {
    if (context.uninstaller) return text;
    throw ESetupError("Internal error: no constants for DLL import");
  }
  return context.constants->ExpandConstant(text);
}

void Unavailable(std::string& dllName, bool& loadLazily) {
  dllName.clear();
  loadLazily = true;
}

}  // namespace

void RewriteDllImport(const TDllImportContext& context, std::string& dllName, bool& loadLazily) {
  for (;;) {
    std::string rest = dllName;
    if (TakePrefix(rest, "setup:")) {
      if (context.uninstaller) return Unavailable(dllName, loadLazily);
      dllName = rest;
      continue;
    }
    if (TakePrefix(rest, "uninstall:")) {
      if (!context.uninstaller) return Unavailable(dllName, loadLazily);
      dllName = rest;
      continue;
    }
    if (TakePrefix(rest, "files:")) {
      if (context.uninstaller) return Unavailable(dllName, loadLazily);
      if (!context.temporaryFiles) throw ESetupError("Internal error: no temporary files for DLL import");
      std::string name = Expand(context, rest);
      std::string path = context.temporaryFiles->TemporaryFolder() + name;
      if (!context.temporaryFiles->FileExists(path)) context.temporaryFiles->ExtractTemporaryFile(name);
      dllName = path;
      return;
    }
    dllName = Expand(context, dllName);
    return;
  }
}
