// The VM: loading byte code, the dispatch loop, calls and exceptions.
#include "setup/script/language/vm.h"

struct ScriptVm::Impl {};

ScriptVm::ScriptVm(std::span<const uint8_t>, const HostLibrary&, ScriptVmHooks) {
  throw ScriptLoadError("not supported yet: loading byte code");
}
ScriptVm::~ScriptVm() = default;
bool ScriptVm::FunctionExists(std::string_view) const { return false; }
int ScriptVm::FindRoutine(std::string_view) const { return -1; }
ScriptResult ScriptVm::Call(std::string_view, std::span<ScriptArg>) { throw std::invalid_argument("not supported yet"); }
ScriptResult ScriptVm::Call(ScriptRoutine, std::span<ScriptArg>) { throw std::invalid_argument("not supported yet"); }
std::string ScriptVm::EvaluateVariable(int, int, int, std::string_view) const { return {}; }
bool ScriptVm::HasDebugData() const { return false; }
bool ScriptVm::Running() const { return false; }
void ScriptVm::SetHooks(ScriptVmHooks) {}
std::string ScriptVm::CurrentExceptionMessage() const { return "(There is no current exception)"; }
Value* DerefSlot(ScriptVm&, const Value&) { VmRaise("not supported yet: var parameters"); }
