// Script source text from arbitrary bytes through the compiler with the
// system functions and Log. Bad source must end in diagnostics; whatever the
// compiler accepts must pass the VM's loader, which checks everything again,
// and its Main must end in a result or a script exception under a step limit
// (a fuzzed loop need not end).
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "setup/foundation/real_system_api.h"
#include "setup/script/language/host_library.h"
#include "setup/script/language/script_compiler.h"
#include "setup/script/language/script_vm.h"
#include "setup/script/language/system_functions.h"

namespace {

const HostLibrary& library() {
  static HostLibrary* lib = [] {
    auto* l = new HostLibrary;
    AddSystemFunctions(*l);
    l->AddProcedure("procedure Log(const S: String);", [](HostCall&) {});
    l->AddFunction("function GetExceptionMessage: String;",
                   [](HostCall& call) { call.SetResultString(call.CurrentExceptionMessage()); });
    return l;
  }();
  return *lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  for (bool debugInfo : {false, true}) {
    const ScriptCompileResult result = CompileScript(source, library(), {.debugInfo = debugInfo});
    if (!result.ok) {
      if (result.diagnostics.empty() || !result.code.empty()) std::abort();
      continue;
    }
    ScriptVmHooks hooks;
    hooks.stepLimit = 20000;
    try {
      ScriptVm vm(result.code, library(), RealSystemApi().memory, hooks);
      if (vm.FunctionExists("Main")) {
        std::vector<ScriptArg> none;
        vm.Call("Main", none);
      }
    } catch (const ScriptLoadError&) {
      std::abort();  // the loader refused the compiler's own output
    } catch (const ScriptException&) {
    } catch (const std::invalid_argument&) {
      // a Main that takes parameters
    }
  }
  return 0;
}
