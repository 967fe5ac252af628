// CRC-32 over zlib's table-driven implementation.
#include "setup/foundation/crc32.h"

#include <zlib.h>

#include <algorithm>

uint32_t Crc32(const void* data, size_t size, uint32_t previous) {
  const auto* bytes = static_cast<const Bytef*>(data);
  uLong crc = previous;
  // zlib's length is a uInt; feed larger spans in pieces.
  constexpr size_t kPiece = size_t(1) << 30;
  while (size > 0) {
    const size_t n = std::min(size, kPiece);
    crc = crc32(crc, bytes, static_cast<uInt>(n));
    bytes += n;
    size -= n;
  }
  return static_cast<uint32_t>(crc);
}
