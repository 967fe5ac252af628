// Byte code from arbitrary bytes through the VM's loader, with the system
// functions and Log as the host library. Damaged code must end in
// ScriptLoadError; anything else (another exception, a crash, a read outside
// the input) is a find. Accepted code runs under a step limit: the first
// routines the VM will call from outside, with arguments of each kind the
// host passes, must end in a result or a script exception.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/real_system_api.h"

#include "setup/script/language/host_library.h"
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

// Enough to run well into every seed, little enough that a fuzzed endless
// loop ends soon: a loop through an exception handler costs a C++ throw per
// step, so the routines that run share a budget of calls too.
constexpr uint64_t kStepLimit = 5000;
constexpr int kMaxRoutines = 32;
constexpr int kMaxRuns = 8;
constexpr int kMaxArguments = 3;

// Calls a routine with `count` arguments all of one kind; false when the VM
// refuses the call before running anything (no such routine, wrong kinds).
bool tryCall(ScriptVm& vm, int procedure, int count, ScriptArg::Kind kind) {
  std::vector<ScriptArg> args;
  for (int i = 0; i < count; ++i) {
    if (kind == ScriptArg::Integer) args.push_back(ScriptArg::Int(i + 1));
    else if (kind == ScriptArg::Boolean) args.push_back(ScriptArg::Bool(true));
    else args.push_back(ScriptArg::Str("x"));
  }
  try {
    vm.Call(ScriptRoutine{procedure}, args);
  } catch (const ScriptException&) {
  } catch (const std::invalid_argument&) {
    return false;
  }
  return true;
}

void runEveryRoutine(ScriptVm& vm) {
  int runs = 0;
  for (int procedure = 0; procedure < kMaxRoutines && runs < kMaxRuns; ++procedure) {
    bool called = false;
    for (int count = 0; count <= kMaxArguments && !called; ++count) {
      for (ScriptArg::Kind kind : {ScriptArg::Integer, ScriptArg::String, ScriptArg::Boolean}) {
        if (tryCall(vm, procedure, count, kind)) {
          called = true;
          ++runs;
          break;
        }
        if (count == 0) break;  // the kind does not matter without arguments
      }
    }
  }
}

void load(std::span<const uint8_t> code) {
  ScriptVmHooks hooks;
  hooks.stepLimit = kStepLimit;
  try {
    ScriptVm vm(code, library(), RealSystemApi().memory, hooks);
    vm.FunctionExists("Main");
    vm.FindRoutine("Run");
    if (vm.HasDebugData()) {
      for (int index = 0; index < 4; ++index) vm.EvaluateVariable(0, 0, index, "");
    }
    runEveryRoutine(vm);
  } catch (const ScriptLoadError&) {
  } catch (const ScriptException&) {
    // The initialisation code ran into the step limit or raised.
  }
}

// The header ends in the payload's size (offset 8) and its CRC-32 (offset
// 12), both little-endian. A mutated payload nearly always fails that check,
// so each input is also loaded with both made to fit, to reach the parser.
constexpr size_t kHeaderSize = 16;

std::vector<uint8_t> withFittingChecksum(const uint8_t* data, size_t size) {
  std::vector<uint8_t> code(data, data + size);
  const uint32_t payload = static_cast<uint32_t>(size - kHeaderSize);
  const uint32_t crc = Crc32(code.data() + kHeaderSize, payload);
  for (int i = 0; i < 4; ++i) {
    code[8 + i] = static_cast<uint8_t>(payload >> (8 * i));
    code[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  load(std::span<const uint8_t>(data, size));
  if (size >= kHeaderSize) load(withFittingChecksum(data, size));
  return 0;
}
