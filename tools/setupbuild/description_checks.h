// Build-time checks of what the engine will expand and evaluate: constants
// through the engine's own expansion (with stand-in values for what only the
// target system knows), the Components, Tasks and Languages expressions
// against the names the description defines, and Check, BeforeInstall,
// AfterInstall and "code" constants against the routines of [Code].
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "setup/data/setup_struct.h"
#include "tools/setupbuild/description_code.h"
#include "tools/setupbuild/description_diagnostics.h"
#include "tools/setupbuild/description_parser.h"

struct TCheckedNames {
  std::vector<std::string> types, components, tasks, languages;
  std::vector<TSetupCustomMessageEntry> customMessages;
};

class TDescriptionChecker {
 public:
  TDescriptionChecker(TCheckedNames names, const TCompiledCode& code);
  ~TDescriptionChecker();

  // A text of the setup data that the engine expands; extraNames are the
  // constants only its expansion knows (a registry value's "olddata").
  void Constants(const TPair& pair, TDiagnostics& diagnostics, const std::vector<std::string>& extraNames = {});
  // The expression and name-list keys: Components, Tasks, Languages, Check,
  // BeforeInstall, AfterInstall, and a component's Types.
  void Expression(TSectionKind kind, const TPair& pair, TDiagnostics& diagnostics);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a key of the section holds an expression or name list that
// Expression checks.
bool IsExpressionKey(TSectionKind kind, const std::string& key);
