// A script engine for host tests: routines are C++ functions by name, every
// call is recorded, and a routine can raise a script exception or report
// source positions to the debugger observer as a running script would.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "setup/foundation/path_text.h"
#include "setup/script/script_engine.h"

class FakeScriptEngine : public TScriptEngine {
 public:
  using Routine = std::function<TScriptResult(std::vector<TScriptArgument>&)>;

  struct CallRecord {
    std::string name;
    std::vector<TScriptArgument> arguments;
    TScriptResultKind resultKind;
  };

  // Shared with the test after the runner took ownership of the engine.
  struct State {
    std::map<std::string, Routine> routines;  // upper-case names
    std::vector<CallRecord> calls;
    std::string loadedCode, loadedDebugData;
    std::string loadError;  // raised by Load when loadFails
    bool loadFails = false;
    TDllImportHook dllImportHook;
    TScriptDebugObserver* observer = nullptr;
    bool stepping = true;  // the engine's mode before the runner sets it
    std::vector<bool> steppingChanges;
    std::string cannotCall = "Could not call proc";
    std::vector<std::string> evaluations;
  };

  explicit FakeScriptEngine(State& state) : state_(state) {}

  static std::string Upper(const std::string& name) { return AsciiUpperCase(name); }

  void SetDllImportHook(TDllImportHook hook) override { state_.dllImportHook = std::move(hook); }
  void Load(const std::string& code, const std::string& debugData) override {
    if (state_.loadFails) throw EScriptLoadError(state_.loadError);
    state_.loadedCode = code;
    state_.loadedDebugData = debugData;
  }
  bool FunctionExists(const std::string& name) const override { return state_.routines.count(Upper(name)) != 0; }
  TScriptResult Call(const std::string& name, std::vector<TScriptArgument>& arguments,
                     TScriptResultKind resultKind) override {
    state_.calls.push_back({name, arguments, resultKind});
    return state_.routines.at(Upper(name))(arguments);
  }
  std::string CannotCallText() const override { return state_.cannotCall; }
  void SetDebugObserver(TScriptDebugObserver* observer) override { state_.observer = observer; }
  bool Stepping() const override { return state_.stepping; }
  void SetStepping(bool stepping) override {
    state_.stepping = stepping;
    state_.steppingChanges.push_back(stepping);
  }
  std::string EvaluateVariable(int kind, int32_t procedureNumber, int32_t index,
                               const std::string& subName) override {
    std::string request = std::to_string(kind) + "/" + std::to_string(procedureNumber) + "/" +
                          std::to_string(index) + "/" + subName;
    state_.evaluations.push_back(request);
    return "V = " + request;
  }

 private:
  State& state_;
};

inline EScriptRuntimeError ScriptError(const std::string& message, const std::string& className = "Exception",
                                       bool ordinary = true) {
  EScriptRuntimeError error;
  error.message = message;
  error.className = className;
  error.ordinary = ordinary;
  error.procedureNumber = 3;
  error.position = 17;
  error.address = 0x40A1B2;
  return error;
}
