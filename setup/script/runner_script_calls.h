// TScriptRunner as the install engine's ScriptCalls: the "Check",
// "BeforeInstall"/"AfterInstall" and "code" constant calls by name.
#pragma once

#include "setup/install/script_calls.h"

class TScriptRunner;

class TRunnerScriptCalls : public ScriptCalls {
 public:
  explicit TRunnerScriptCalls(TScriptRunner& runner) : runner_(runner) {}

  bool FunctionExists(const std::string& name) override;
  void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) override;
  bool RunBooleanFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                          bool defaultResult) override;
  std::string RunStringFunction(const std::string& name, std::span<const TScriptValue> params, bool mustExist,
                                const std::string& defaultResult) override;

 private:
  TScriptRunner& runner_;
};
