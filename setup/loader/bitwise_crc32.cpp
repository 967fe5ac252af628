// The loader's CRC-32: bit by bit, without the kilobytes of tables that
// zlib's fast version brings. It only ever checks the trailer's few bytes.
#include "setup/foundation/crc32.h"

uint32_t Crc32(const void* data, size_t size, uint32_t previous) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint32_t crc = ~previous;
  for (size_t i = 0; i < size; i++) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; bit++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
