// OnDllImport: where the DLL of a script's external routine is looked for.
// "setup:" and "uninstall:" name DLLs of one personality only, "files:" a file
// of the setup extracted to the temporary folder; other names are expanded.
#pragma once

#include <string>

class TScriptConstants;

// The setup's temporary files, for "files:" names.
class TTemporaryFiles {
 public:
  virtual ~TTemporaryFiles() = default;
  virtual std::string TemporaryFolder() = 0;  // with trailing backslash
  virtual bool FileExists(const std::string& path) = 0;
  // Extracts the setup's file of that name into the temporary folder.
  virtual void ExtractTemporaryFile(const std::string& name) = 0;
};

struct TDllImportContext {
  bool uninstaller = false;
  TScriptConstants* constants = nullptr;      // installer: required; uninstaller: optional
  TTemporaryFiles* temporaryFiles = nullptr;  // installer only
};

// Rewrites dllName in place; an empty result with loadLazily set means the
// routine can be declared but fails when called.
void RewriteDllImport(const TDllImportContext& context, std::string& dllName, bool& loadLazily);
