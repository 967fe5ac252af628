// The install engine's calls by name, passed to the runner.
#include "setup/script/runner_script_calls.h"

#include "setup/script/script_runner.h"

namespace {

TScriptParams ToParams(std::span<const TScriptValue> values) {
  TScriptParams params;
  params.reserve(values.size());
  for (const TScriptValue& value : values) {
    std::visit([&](const auto& v) { params.emplace_back(v); }, value);
  }
  return params;
}

}  // namespace

bool TRunnerScriptCalls::FunctionExists(const std::string& name) { return runner_.FunctionExists(name); }

void TRunnerScriptCalls::RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool mustExist) {
  runner_.RunProcedure(name, ToParams(params), mustExist);
}

bool TRunnerScriptCalls::RunBooleanFunction(const std::string& name, std::span<const TScriptValue> params,
                                            bool mustExist, bool defaultResult) {
  return runner_.RunBooleanFunction(name, ToParams(params), mustExist, defaultResult);
}

std::string TRunnerScriptCalls::RunStringFunction(const std::string& name, std::span<const TScriptValue> params,
                                                  bool mustExist, const std::string& defaultResult) {
  return runner_.RunStringFunction(name, ToParams(params), mustExist, defaultResult);
}
