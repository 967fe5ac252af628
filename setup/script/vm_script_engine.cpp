// TScriptEngine over the language's VM: arguments and results converted,
// script exceptions carried out with their position, the debugger's modes,
// and external routines routed through the DLL import hook to the binder.
#include "setup/script/vm_script_engine.h"

#include <span>
#include <stdexcept>

#include "setup/foundation/errors.h"
#include "setup/foundation/system_text.h"
#include "setup/script/dll_call.h"
#include "setup/script/language/script_vm.h"

namespace {

// Wraps a script VM behind the engine interface, translating values on the way in and errors on
// the way out. Load builds a fresh VM from the bytes it is given, and Call and EvaluateVariable
// need one to be there. The engine hands the VM hooks that point back at itself: position and
// exception reports go to the debug observer, and external routines go to the import object, which
// lets the optional rewrite hook change the DLL name and load mode before the binder sees them.
// Since hooks and imports refer to the engine's own members, those must live as long as the VM
// does.
class TExternalImports : public ExternalImportHook {
 public:
  TDllImportHook rewrite;
  std::unique_ptr<TDllBinder> binder = CreateDllBinder();

  HostRoutineBody Bind(ExternalImport& import) override {
    if (rewrite) rewrite(import.dllName, import.loadLazily);
    return binder->Bind(import);
  }
};

class TVmScriptEngine : public TScriptEngine {
 public:
  TVmScriptEngine(const HostLibrary& library, SystemMemory& memory) : library_(library), memory_(memory) {}

  // Read at each Bind, so a hook set here affects only imports bound after this call.
  void SetDllImportHook(TDllImportHook hook) override { imports_.rewrite = std::move(hook); }

  void Load(const std::string& compiledCode, const std::string& debugData) override {
    const std::string& code = debugData.empty() ? compiledCode : debugData;
    // The old VM goes first, so a failed load leaves none behind: FunctionExists then answers
    // false and Call throws.
    vm_.reset();
    try {
      vm_ = std::make_unique<ScriptVm>(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(code.data()), code.size()), library_, memory_,
          Hooks());
    } catch (const ScriptLoadError& e) {
      throw EScriptLoadError(e.what());
    }
  }

  bool FunctionExists(const std::string& name) const override { return vm_ && vm_->FunctionExists(name); }

  TScriptResult Call(const std::string& name, std::vector<TScriptArgument>& arguments,
                     TScriptResultKind resultKind) override {
    if (!vm_) throw ESetupError("Script error: " + CannotCallText());
    std::vector<ScriptArg> args;
    args.reserve(arguments.size());
    for (TScriptArgument& a : arguments) {
      switch (a.kind) {
        case TScriptArgument::Kind::Integer: args.push_back(ScriptArg::Int(a.integer)); break;
        case TScriptArgument::Kind::Boolean: args.push_back(ScriptArg::Bool(a.boolean)); break;
        // Passes the address of the caller's own field, so the script's change to a var parameter
        // lands in arguments. The loop must therefore iterate by reference.
        case TScriptArgument::Kind::VarBoolean: args.push_back(ScriptArg::VarBool(&a.boolean)); break;
        case TScriptArgument::Kind::String: args.push_back(ScriptArg::Str(a.text)); break;
      }
    }
    ScriptResult result;
    try {
      result = vm_->Call(name, args);
    } catch (const ScriptException& e) {
      throw RuntimeError(e);
    } catch (const std::invalid_argument& e) {
      // The script declares the routine with parameters the host does not pass.
      throw ESetupError(std::string("Script error: ") + e.what());
    }
    TScriptResult converted;
    // The caller chooses which field is filled; the others keep their defaults, and None discards
    // what the script returned.
    switch (resultKind) {
      case TScriptResultKind::Boolean: converted.boolean = result.boolean(); break;
      case TScriptResultKind::Integer: converted.integer = static_cast<int32_t>(result.integer); break;
      case TScriptResultKind::String: converted.text = result.string; break;
      case TScriptResultKind::None: break;
    }
    return converted;
  }

  std::string CannotCallText() const override { return "Could not call proc"; }

  void SetDebugObserver(TScriptDebugObserver* observer) override { observer_ = observer; }
  bool Stepping() const override { return stepping_; }
  void SetStepping(bool stepping) override { stepping_ = stepping; }

  std::string EvaluateVariable(int kind, int32_t procedureNumber, int32_t index,
                               const std::string& subName) override {
    if (!vm_) throw std::runtime_error("Cannot evaluate variable because [Code] isn't running yet");
    return vm_->EvaluateVariable(kind, procedureNumber, index, subName);
  }

 private:
  static EScriptRuntimeError RuntimeError(const ScriptException& e) {
    EScriptRuntimeError error;
    error.message = e.Message();
    error.className = e.ClassName();
    error.ordinary = e.Ordinary();
    error.procedureNumber = e.ProcedureNumber();
    error.position = static_cast<int32_t>(e.Position());
    // Rethrowing is the way to learn the type of a stored exception. An abort becomes an ordinary
    // EAbort and keeps the script's message, other standard exceptions replace only the message,
    // and unknown types leave the fields set above as they are.
    if (e.Original()) {
      try {
        std::rethrow_exception(e.Original());
      } catch (const EAbort&) {
        error.className = "EAbort";
        error.ordinary = true;
      } catch (const std::exception& original) {
        // A host routine's own text is UTF-8; the script's texts are ANSI.
        error.message = Utf16ToAnsi(Utf8ToUtf16(original.what()));
      } catch (...) {
      }
    }
    return error;
  }

  // The debugger knows script positions by source line.
  ScriptVmHooks Hooks() {
    ScriptVmHooks hooks;
    // Reads the observer and stepping flag at each statement instead of capturing their values, so
    // both can change while a script is loaded. The returned action tells the VM whether to go on
    // step by step.
    hooks.sourcePosition = [this](const SourcePosition& at, bool) {
      if (observer_) observer_->SourcePosition(at.procedure, at.line);
      return stepping_ ? DebugAction::Step : DebugAction::Run;
    };
    hooks.exception = [this](const std::string& message, const SourcePosition& at) {
      if (observer_) observer_->ExceptionRaised(message, at.procedure, at.line);
    };
    hooks.externalImports = &imports_;
    return hooks;
  }

  const HostLibrary& library_;
  SystemMemory& memory_;
  TExternalImports imports_;
  TScriptDebugObserver* observer_ = nullptr;
  bool stepping_ = false;
  std::unique_ptr<ScriptVm> vm_;  // last: destroyed before the imports it calls into
};

}  // namespace

std::unique_ptr<TScriptEngine> CreateVmScriptEngine(const HostLibrary& library, SystemMemory& memory) {
  return std::make_unique<TVmScriptEngine>(library, memory);
}
