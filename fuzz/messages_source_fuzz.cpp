// Fuzzes the messages source compiler: any text either compiles to 207
// messages or raises a source error with its line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "setup/foundation/messages.h"
#include "setup/foundation/messages_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    if (CompileMessagesSource(std::string_view(reinterpret_cast<const char*>(data), size)).size() !=
        size_t(kMessageCount)) {
      std::abort();
    }
  } catch (const EMessagesSourceError&) {
  }
  return 0;
}
