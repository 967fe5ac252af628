// The engine beneath TScriptRunner: loads compiled code, calls its routines by
// name with the four argument kinds the host passes, and reports positions and
// exceptions to a debugger. The VM adapter implements it; tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct TScriptArgument {
  enum class Kind { Integer, Boolean, VarBoolean, String };
  Kind kind = Kind::Integer;
  int32_t integer = 0;
  bool boolean = false;  // also the in/out value of a var boolean
  std::string text;      // 8-bit ANSI
};

enum class TScriptResultKind { None, Boolean, Integer, String };

struct TScriptResult {
  bool boolean = false;
  int32_t integer = 0;
  std::string text;
};

// The engine refused the compiled code; the text may be empty.
class EScriptLoadError : public std::runtime_error {
 public:
  explicit EScriptLoadError(const std::string& text) : std::runtime_error(text) {}
};

// An exception the script raised (or let pass) and did not handle.
struct EScriptRuntimeError : std::exception {
  std::string message;    // 8-bit ANSI, the exception's own text
  std::string className;  // "Exception", "EAbort", ...
  bool ordinary = true;   // derived from Exception
  int32_t procedureNumber = 0;
  int32_t position = 0;
  uintptr_t address = 0;  // shown for exceptions that are not ordinary
  const char* what() const noexcept override { return message.c_str(); }
};

// Called by the engine while debugging is on.
class TScriptDebugObserver {
 public:
  virtual ~TScriptDebugObserver() = default;
  // Before each statement; position is the source position as the debugger
  // knows it.
  virtual void SourcePosition(int32_t procedureNumber, int32_t position) = 0;
  // As an exception occurs, before any handler of the script runs.
  virtual void ExceptionRaised(const std::string& text, int32_t procedureNumber, int32_t position) = 0;
};

// Rewrites the DLL name of an external routine as the program is loaded.
using TDllImportHook = std::function<void(std::string& dllName, bool& loadLazily)>;

class TScriptEngine {
 public:
  virtual ~TScriptEngine() = default;

  virtual void SetDllImportHook(TDllImportHook hook) = 0;
  // Raises EScriptLoadError. Debug data (names, positions; empty without a
  // debugger) turns debugging on.
  virtual void Load(const std::string& compiledCode, const std::string& debugData) = 0;

  virtual bool FunctionExists(const std::string& name) const = 0;
  // Calls the routine; var booleans come back in arguments. Raises
  // EScriptRuntimeError for an unhandled script exception.
  virtual TScriptResult Call(const std::string& name, std::vector<TScriptArgument>& arguments,
                             TScriptResultKind resultKind) = 0;
  // The engine's own text for a routine that cannot be called.
  virtual std::string CannotCallText() const = 0;

  // Debugging.
  virtual void SetDebugObserver(TScriptDebugObserver* observer) = 0;
  virtual bool Stepping() const = 0;
  virtual void SetStepping(bool stepping) = 0;  // false: run mode
  // "Name = value" of a global (0), local (1) or parameter (2), with the
  // sub-name's element when one is given; "" for a local or parameter of a
  // procedure other than the one executing. Raises std::exception on failure.
  virtual std::string EvaluateVariable(int kind, int32_t procedureNumber, int32_t index,
                                       const std::string& subName) = 0;
};
