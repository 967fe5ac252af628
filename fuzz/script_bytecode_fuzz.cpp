// Byte code from arbitrary bytes through the VM's loader, with the system
// functions and Log as the host library. Damaged code must end in
// ScriptLoadError; anything else (another exception, a crash, a read outside
// the input) is a find. Accepted code is only looked into (routine names,
// the debug data's variables), never run: the VM has no step budget yet.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "setup/foundation/crc32.h"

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

void load(std::span<const uint8_t> code) {
  try {
    ScriptVm vm(code, library());
    vm.FunctionExists("Main");
    vm.FindRoutine("Run");
    if (vm.HasDebugData()) {
      for (int index = 0; index < 4; ++index) vm.EvaluateVariable(0, 0, index, "");
    }
  } catch (const ScriptLoadError&) {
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
