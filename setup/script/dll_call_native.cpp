// DLLs exist only on Windows: every external routine fails when called.
#include "setup/script/dll_call.h"

namespace {

class TNoDllBinder : public TDllBinder {
 public:
  HostRoutineBody Bind(const ExternalImport& import) override {
    if (import.dllName.empty()) return {};
    std::string name = import.functionName + "@" + import.dllName;
    return [name](HostCall& call) { call.Raise("Cannot call external routine " + name + " on this platform"); };
  }
};

}  // namespace

std::unique_ptr<TDllBinder> CreateDllBinder() { return std::make_unique<TNoDllBinder>(); }
