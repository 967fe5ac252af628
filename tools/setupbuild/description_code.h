// The [Code] section, compiled by the script compiler against the engine's
// host library; its errors point into the description, and the routines it
// exports are known to the checks of Check, BeforeInstall, AfterInstall and
// "code" constants.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/script/language/bytecode.h"
#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupbuild/description_text.h"

struct TScriptRoutine {
  std::string name;
  bool isFunction = false;
  VType result = VType::Void;
  std::vector<VType> params;
  std::vector<ParamMode> modes;
};

struct TCompiledCode {
  bool present = false;  // the description has code
  std::string bytes;     // the compiled code the header carries
  std::vector<TScriptRoutine> routines;  // the exported ones

  const TScriptRoutine* Find(const std::string& name) const;
};

TCompiledCode CompileDescriptionCode(const std::vector<TDescriptionLine>& code, TDiagnostics& diagnostics);
