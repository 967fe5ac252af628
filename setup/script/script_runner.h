// TScriptRunner: the loaded script of the installer or uninstaller, its
// routines called by name with typed parameters, and the hooks through which
// DLL imports are rewritten and a debugger follows the script.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/script/script_engine.h"

// One parameter of a call by name. Only integers, booleans, var booleans and
// strings reach the script; the other kinds are refused, as a caller that
// builds parameters from an expression may produce them.
class TScriptParam {
 public:
  enum class Kind { Integer, Boolean, VarBoolean, String, Int64, Extended, Char };

  TScriptParam(int32_t value) : kind_(Kind::Integer), integer_(value) {}
  TScriptParam(bool value) : kind_(Kind::Boolean), boolean_(value) {}
  TScriptParam(bool* variable) : kind_(Kind::VarBoolean), variable_(variable) {}
  TScriptParam(std::string text) : kind_(Kind::String), text_(std::move(text)) {}
  TScriptParam(const char* text) : kind_(Kind::String), text_(text) {}
  // Kinds the script cannot take; their values are never read.
  TScriptParam(int64_t) : kind_(Kind::Int64) {}
  TScriptParam(double) : kind_(Kind::Extended) {}
  TScriptParam(char) : kind_(Kind::Char) {}

  Kind kind() const { return kind_; }
  int32_t integer() const { return integer_; }
  bool boolean() const { return boolean_; }
  bool* variable() const { return variable_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int32_t integer_ = 0;
  bool boolean_ = false;
  bool* variable_ = nullptr;
  std::string text_;
};

using TScriptParams = std::vector<TScriptParam>;

// A debugger's answer at a source position.
struct TDebugAnswer {
  bool paused = false;
  bool stepRequested = false;  // only meaningful when paused
};

class TScriptRunner : private TScriptDebugObserver {
 public:
  explicit TScriptRunner(std::unique_ptr<TScriptEngine> engine);
  ~TScriptRunner() override;
  TScriptRunner(const TScriptRunner&) = delete;
  TScriptRunner& operator=(const TScriptRunner&) = delete;

  // Set by the creator before LoadScript; each may stay empty.
  std::function<void(std::string& dllName, bool& loadLazily)> OnDllImport;
  std::function<TDebugAnswer(int32_t position)> OnDebug;              // while stepping
  std::function<TDebugAnswer(int32_t position)> OnDebugIntermediate;  // while running
  std::function<void(const std::string& text, int32_t position)> OnException;

  // Raises the engine's error, else "TScriptRunner.LoadScript failed".
  // Debug data (given only with a debugger) turns debugging on.
  void LoadScript(const std::string& compiledCode, const std::string& debugData);

  bool FunctionExists(const std::string& name) const;
  // A missing routine raises "Script error: " + the engine's text when it
  // must exist, else gives the default. Script exceptions are raised as
  // "Runtime Error (at P:N):" texts; a script's Abort stays a silent EAbort.
  void RunProcedure(const std::string& name, const TScriptParams& params, bool mustExist);
  bool RunBooleanFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                          bool defaultResult);
  int32_t RunIntegerFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                             int32_t defaultResult);
  std::string RunStringFunction(const std::string& name, const TScriptParams& params, bool mustExist,
                                const std::string& defaultResult);

  // For the debugger: "Name = value", or "" for a local or parameter of a
  // procedure other than the one executing.
  std::string EvaluateVariable(int kind, int32_t procedureNumber, int32_t index, const std::string& subName);

 private:
  // Empty optional: the routine is missing and need not exist.
  std::optional<TScriptResult> Run(const std::string& name, const TScriptParams& params, bool mustExist,
                                   TScriptResultKind resultKind);
  void SourcePosition(int32_t procedureNumber, int32_t position) override;
  void ExceptionRaised(const std::string& text, int32_t procedureNumber, int32_t position) override;

  std::unique_ptr<TScriptEngine> engine_;
};

// The process's runner; empty while no script is loaded, and every caller of
// an event tests it.
extern std::unique_ptr<TScriptRunner> CodeRunner;

// The text of a script exception as the host raises it (UTF-8).
std::string RuntimeErrorText(const EScriptRuntimeError& error);
