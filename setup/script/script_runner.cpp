// TScriptRunner: parameter checking and conversion, the rules for missing
// routines, the texts of script exceptions, and the debugger hooks.
#include "setup/script/script_runner.h"

#include <cstdio>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_text.h"

std::unique_ptr<TScriptRunner> CodeRunner;

namespace {

std::string AnsiToUtf8(const std::string& ansi) { return Utf16ToUtf8(AnsiToUtf16(ansi)); }

std::vector<TScriptArgument> ToArguments(const TScriptParams& params) {
  std::vector<TScriptArgument> arguments;
  arguments.reserve(params.size());
  for (const TScriptParam& param : params) {
    TScriptArgument argument;
    switch (param.kind()) {
      case TScriptParam::Kind::Integer:
        argument.kind = TScriptArgument::Kind::Integer;
        argument.integer = param.integer();
        break;
      case TScriptParam::Kind::Boolean:
        argument.kind = TScriptArgument::Kind::Boolean;
        argument.boolean = param.boolean();
        break;
      case TScriptParam::Kind::VarBoolean:
        if (!param.variable()) throw ESetupError("TScriptRunner.SetPSExecParameters: Invalid type");
        argument.kind = TScriptArgument::Kind::VarBoolean;
        argument.boolean = *param.variable();
        break;
      case TScriptParam::Kind::String:
        argument.kind = TScriptArgument::Kind::String;
        argument.text = param.text();
        break;
      default:
        throw ESetupError("TScriptRunner.SetPSExecParameters: Invalid type");
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace

std::string RuntimeErrorText(const EScriptRuntimeError& error) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "Runtime Error (at %d:%d):\r\n\r\n", static_cast<int>(error.procedureNumber),
                static_cast<int>(error.position));
  if (error.ordinary) return prefix + AnsiToUtf8(error.message);
  char address[32];
  std::snprintf(address, sizeof address, "%08llX", static_cast<unsigned long long>(error.address));
  return prefix + std::string("Exception \"") + AnsiToUtf8(error.className) + "\" at address " + address;
}

TScriptRunner::TScriptRunner(std::unique_ptr<TScriptEngine> engine) : engine_(std::move(engine)) {
  engine_->SetDllImportHook([this](std::string& dllName, bool& loadLazily) {
    if (OnDllImport) OnDllImport(dllName, loadLazily);
  });
  engine_->SetDebugObserver(this);
}

TScriptRunner::~TScriptRunner() { engine_->SetDebugObserver(nullptr); }

void TScriptRunner::LoadScript(const std::string& compiledCode, const std::string& debugData) {
  try {
    engine_->Load(compiledCode, debugData);
  } catch (const EScriptLoadError& e) {
    std::string text = e.what();
    throw ESetupError(text.empty() ? "TScriptRunner.LoadScript failed" : AnsiToUtf8(text));
  }
  engine_->SetStepping(false);
}

bool TScriptRunner::FunctionExists(const std::string& name) const { return engine_->FunctionExists(name); }

std::optional<TScriptResult> TScriptRunner::Run(const std::string& name, const TScriptParams& params, bool mustExist,
                                                TScriptResultKind resultKind) {
  if (!engine_->FunctionExists(name)) {
    if (mustExist) throw ESetupError("Script error: " + AnsiToUtf8(engine_->CannotCallText()));
    return std::nullopt;
  }
  std::vector<TScriptArgument> arguments = ToArguments(params);
  TScriptResult result;
  try {
    result = engine_->Call(name, arguments, resultKind);
  } catch (const EScriptRuntimeError& error) {
    // The script's Abort must stay the silent abort it was raised as.
    if (error.ordinary && error.className == "EAbort") throw EAbort();
    throw ESetupError(RuntimeErrorText(error));
  }
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].kind() == TScriptParam::Kind::VarBoolean) *params[i].variable() = arguments[i].boolean;
  }
  return result;
}

void TScriptRunner::RunProcedure(const std::string& name, const TScriptParams& params, bool mustExist) {
  Run(name, params, mustExist, TScriptResultKind::None);
}

bool TScriptRunner::RunBooleanFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                                       bool defaultResult) {
  std::optional<TScriptResult> result = Run(name, params, mustExist, TScriptResultKind::Boolean);
  return result ? result->boolean : defaultResult;
}

int32_t TScriptRunner::RunIntegerFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                                          int32_t defaultResult) {
  std::optional<TScriptResult> result = Run(name, params, mustExist, TScriptResultKind::Integer);
  return result ? result->integer : defaultResult;
}

std::string TScriptRunner::RunStringFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                                             const std::string& defaultResult) {
  std::optional<TScriptResult> result = Run(name, params, mustExist, TScriptResultKind::String);
  return result ? result->text : defaultResult;
}

std::string TScriptRunner::EvaluateVariable(int kind, int32_t procedureNumber, int32_t index,
                                            const std::string& subName) {
  return engine_->EvaluateVariable(kind, procedureNumber, index, subName);
}

void TScriptRunner::SourcePosition(int32_t, int32_t position) {
  const auto& hook = engine_->Stepping() ? OnDebug : OnDebugIntermediate;
  if (!hook) return;
  TDebugAnswer answer = hook(position);
  if (answer.paused) engine_->SetStepping(answer.stepRequested);
}

void TScriptRunner::ExceptionRaised(const std::string& text, int32_t, int32_t position) {
  if (OnException) OnException(text, position);
  engine_->SetStepping(false);
}
