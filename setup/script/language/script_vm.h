// Running compiled byte code: loading (every index, jump and register checked
// before anything runs), calling the script's routines by name, script
// exceptions, and the debugger's hooks.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setup/foundation/system_memory.h"
#include "setup/script/language/host_library.h"

// Damaged or foreign byte code.
class ScriptLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A script exception that no script handler caught. what() is the message.
class ScriptException : public std::runtime_error {
 public:
  ScriptException(const std::string& message, std::string className, bool ordinary, int procedure,
                  uint32_t position, int line, int column, std::exception_ptr original)
      : std::runtime_error(message),
        className_(std::move(className)),
        ordinary_(ordinary),
        procedure_(procedure),
        position_(position),
        line_(line),
        column_(column),
        original_(std::move(original)) {}

  std::string Message() const { return what(); }
  const std::string& ClassName() const { return className_; }
  bool Ordinary() const { return ordinary_; }     // Exception or a runtime error
  int ProcedureNumber() const { return procedure_; }
  uint32_t Position() const { return position_; }  // instruction index in that procedure
  int Line() const { return line_; }                // 0 without debug data
  int Column() const { return column_; }
  // The C++ exception a host routine threw (EAbort, ESetupError...), if any.
  std::exception_ptr Original() const { return original_; }

 private:
  std::string className_;
  bool ordinary_;
  int procedure_;
  uint32_t position_;
  int line_, column_;
  std::exception_ptr original_;
};

// An argument of a call into the script.
struct ScriptArg {
  enum Kind { Integer, Boolean, VarBoolean, String, Object, Char, VarInteger, VarString };
  Kind kind = Integer;
  int64_t integer = 0;
  bool boolean = false;
  bool* varBoolean = nullptr;
  int64_t* varInteger = nullptr;
  std::string* varString = nullptr;
  std::string string;
  ScriptObject* object = nullptr;

  static ScriptArg Int(int64_t v) { ScriptArg a; a.kind = Integer; a.integer = v; return a; }
  static ScriptArg Bool(bool v) { ScriptArg a; a.kind = Boolean; a.boolean = v; return a; }
  static ScriptArg VarBool(bool* v) { ScriptArg a; a.kind = VarBoolean; a.varBoolean = v; return a; }
  static ScriptArg Str(std::string v) { ScriptArg a; a.kind = String; a.string = std::move(v); return a; }
  static ScriptArg Obj(ScriptObject* o) { ScriptArg a; a.kind = Object; a.object = o; return a; }
};

// What a call returned; which field is meaningful depends on the routine.
struct ScriptResult {
  int64_t integer = 0;  // also Boolean (0/1), Char, enumerations
  double real = 0;
  std::string string;
  HeapRef<ScriptObject> object;
  bool boolean() const { return integer != 0; }
};

struct SourcePosition {
  int procedure = 0;
  uint32_t position = 0;  // instruction index
  int line = 0, column = 0;  // 0 without debug data
};

// The debugger's answer at a source position.
enum class DebugAction { Continue, Step, Run };

struct ScriptVmHooks {
  // Called at each statement when debug data is present. `stepping` tells
  // whether the VM is in step mode; Step/Run switch the mode.
  std::function<DebugAction(const SourcePosition&, bool stepping)> sourcePosition;
  // Called when a script exception is raised, before any handler runs.
  std::function<void(const std::string& message, const SourcePosition&)> exception;
  // Binds `external` imports at load; without it such imports fail when called.
  ExternalImportHook* externalImports = nullptr;
  // Backward jumps and calls one call from the host may make before it
  // raises "Script step limit reached"; 0 is no limit. For running
  // untrusted byte code in tests and fuzzing.
  uint64_t stepLimit = 0;
};

class ScriptVm {
 public:
  // Validates and loads; throws ScriptLoadError. The library must outlive the
  // VM. Its registers and its arrays take their memory from memory; an
  // array it cannot have is the script's "Out of memory", registers it
  // cannot have raise std::bad_alloc here.
  ScriptVm(std::span<const uint8_t> code, const HostLibrary& library, SystemMemory& memory,
           ScriptVmHooks hooks = {});
  ~ScriptVm();
  ScriptVm(const ScriptVm&) = delete;
  ScriptVm& operator=(const ScriptVm&) = delete;

  // Top-level routines, by name, case-insensitively.
  bool FunctionExists(std::string_view name) const;
  // Procedure number of a routine, or -1.
  int FindRoutine(std::string_view name) const;

  // Calls a top-level routine. Throws ScriptException, or std::invalid_argument
  // when the name is unknown or the arguments do not fit its parameters.
  ScriptResult Call(std::string_view name, std::span<ScriptArg> args);
  ScriptResult Call(ScriptRoutine routine, std::span<ScriptArg> args);

  // For the debugger: kind 0 global, 1 local, 2 parameter; "Name = value",
  // with ".SubName" when given. Locals and parameters only of the procedure
  // now running; empty otherwise.
  std::string EvaluateVariable(int kind, int procedure, int index, std::string_view subName) const;

  bool HasDebugData() const;
  bool Running() const;
  void SetHooks(ScriptVmHooks hooks);

  // The message of the exception being handled, or "(There is no current exception)".
  std::string CurrentExceptionMessage() const;

  struct Impl;

 private:
  // A host routine makes arrays the VM keeps track of and follows var
  // parameters into its slots; nothing else outside the VM reaches its state.
  friend ArrayObject* NewVmArray(ScriptVm& vm, ArrayObject::Shape shape);
  friend Value* DerefSlot(ScriptVm& vm, const Value& ref);

  std::unique_ptr<Impl> impl_;
};
