// Fuzzes the messages block parser: any buffer, with and without the language
// options record, as it is and with its sizes and CRC made to agree so that
// the walk over the strings is reached. Only the corrupted error may come out.
#include <cstdint>
#include <cstring>
#include <vector>

#include "setup/foundation/crc32.h"
#include "setup/foundation/messages.h"

namespace {

void parse(const std::vector<uint8_t>& data, bool withOptions) {
  Messages messages;
  try {
    messages.ParseMessagesBlock(data, withOptions);
  } catch (const ESetupError&) {
  }
}

void putLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> resealed(std::vector<uint8_t> data, bool withOptions) {
  const size_t blockSize = withOptions ? data.size() - kLanguageOptionsSize : data.size();
  const uint32_t size = static_cast<uint32_t>(blockSize);
  putLe32(data, 68, size);
  putLe32(data, 72, ~size);
  putLe32(data, 76, Crc32(data.data() + kMessagesHeaderSize, blockSize - kMessagesHeaderSize));
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> input(data, data + size);
  for (bool withOptions : {false, true}) {
    parse(input, withOptions);
    const size_t minimum = kMessagesHeaderSize + (withOptions ? kLanguageOptionsSize : 0);
    if (input.size() >= minimum) parse(resealed(input, withOptions), withOptions);
  }
  return 0;
}
