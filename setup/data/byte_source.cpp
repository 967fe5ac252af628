// The block and memory byte sources.
#include "setup/data/byte_source.h"

#include <algorithm>
#include <cstring>

#include "setup/data/compressed_block_reader.h"

size_t TBlockByteSource::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    const uint32_t piece = uint32_t(std::min<size_t>(count - done, 0x10000));
    reader_.Read(out + done, piece);
    done += piece;
  }
  return done;
}

size_t TMemoryByteSource::Read(void* buffer, size_t count) {
  const size_t n = std::min(count, bytes_.size() - next_);
  if (n != 0) std::memcpy(buffer, bytes_.data() + next_, n);
  next_ += n;
  return n;
}
