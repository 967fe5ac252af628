// The call-instruction filter, a byte at a time so that an operand split by a
// buffer boundary or cut off by the end of the file is handled like any other.
#include "setup/data/call_optimizer.h"

void TCallInstructionOptimizer::Process(void* buffer, uint32_t length) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (uint32_t i = 0; i < length; i++) {
    if (operandBytesLeft_ != 0) {
      // Adding byte by byte with the carry kept in pending_ adds the whole
      // 32-bit value modulo 2^32.
      pending_ += bytes[i];
      bytes[i] = uint8_t(pending_);
      pending_ >>= 8;
      operandBytesLeft_--;
    } else if (bytes[i] == 0xE8 || bytes[i] == 0xE9) {
      pending_ = encode_ ? position_ : 0u - position_;
      operandBytesLeft_ = 4;
    }
    position_++;
  }
}
